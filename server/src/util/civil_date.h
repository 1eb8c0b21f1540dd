#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum::server {

// A calendar date without a time zone.
struct CivilDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31

  // Days since 1970-01-01.
  int64_t serial() const;
  static CivilDate from_serial(int64_t days);
  CivilDate plus_days(int64_t days) const { return from_serial(serial() + days); }
  int weekday() const;  // 0 = Sunday
  // "YYYY-MM-DD", the day key the feeds and updates carry.
  std::string key() const;
  static std::optional<CivilDate> parse_key(std::string_view key);
  bool operator==(const CivilDate&) const = default;
};

// The local date of a wall time (the server's time zone).
CivilDate local_date(int64_t wall_ms);
// The local time of day of a wall time as "HH:MM".
std::string local_clock_text(int64_t wall_ms);
// The local date and time of a wall time as a stamp "YYYY-MM-DDTHH:MM".
std::string local_stamp(int64_t wall_ms);

// The wall time of a local date and time of day.
int64_t local_wall_ms(const CivilDate& date, int hours, int minutes);
// "YYYY-MM-DDTHH:MM" from a date and a time of day.
std::string stamp(const CivilDate& date, int hours, int minutes);
// "12 Apr 2025 09:00" from a stamp; the text itself when it is not one.
std::string display_stamp(std::string_view stamp);
// "Saturday" and "12 April 2025", the two halves of a day heading.
std::string weekday_name(const CivilDate& date);
std::string month_name(const CivilDate& date);
std::string long_date(const CivilDate& date);

}  // namespace kestrum::server
