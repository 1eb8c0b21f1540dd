/*
 * Converts between calendar dates, day counts, epoch milliseconds and their text forms. Calendar
 * arithmetic goes through a std::chrono day count, which knows no time zone, while wall
 * milliseconds go through the C library's local time. The two paths meet in CivilDate: local_stamp
 * turns milliseconds into a date and then text, and display_stamp turns key text back into a date.
 * Only parse_key checks that a date exists, so a CivilDate built by hand must already be a real
 * one.
 */
#include "util/civil_date.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kestrum::server {
namespace {

constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

std::tm local_tm(int64_t wall_ms) {
  const std::time_t seconds = static_cast<std::time_t>(wall_ms / 1000);
  std::tm tm{};
  // The _r form fills the caller's own struct; plain localtime returns storage shared between
  // threads.
  localtime_r(&seconds, &tm);
  return tm;
}

bool digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  // The loop finds nothing wrong with an empty text, so it is refused here.
  return !text.empty();
}

// Expects text that digits() has accepted and has no overflow check; parse_key passes at most four
// characters.
int number(std::string_view text) {
  int n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

namespace chrono = std::chrono;

int64_t CivilDate::serial() const {
  const chrono::year_month_day ymd{chrono::year(year), chrono::month(static_cast<unsigned>(month)),
                                   chrono::day(static_cast<unsigned>(day))};
  return chrono::sys_days(ymd).time_since_epoch().count();
}

CivilDate CivilDate::from_serial(int64_t days) {
  const chrono::year_month_day ymd{chrono::sys_days(chrono::days(days))};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

int CivilDate::weekday() const {
  // c_encoding counts from Sunday as 0, the order of kWeekdays. Day 0, 1970-01-01, gives 4, a
  // Thursday.
  return static_cast<int>(chrono::weekday(chrono::sys_days(chrono::days(serial()))).c_encoding());
}

std::string CivilDate::key() const {
  // Three ints of full width take 33 characters; two dashes and the ending zero make 36, so no
  // value is cut.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

std::optional<CivilDate> CivilDate::parse_key(std::string_view key) {
  // Fixing the length first keeps the indexing and the substr calls in range; "2025-1-01" has nine
  // characters and stops here.
  if (key.size() != 10 || key[4] != '-' || key[7] != '-') return std::nullopt;
  const auto y = key.substr(0, 4), m = key.substr(5, 2), d = key.substr(8, 2);
  if (!digits(y) || !digits(m) || !digits(d)) return std::nullopt;
  const CivilDate date{number(y), number(m), number(d)};
  const chrono::year_month_day ymd{chrono::year(date.year),
                                   chrono::month(static_cast<unsigned>(date.month)),
                                   chrono::day(static_cast<unsigned>(date.day))};
  // Rejects month 13, the 31st of a 30-day month, 29 February of a common year.
  if (!ymd.ok()) return std::nullopt;
  return date;
}

CivilDate local_date(int64_t wall_ms) {
  const std::tm tm = local_tm(wall_ms);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string local_clock_text(int64_t wall_ms) {
  const std::tm tm = local_tm(wall_ms);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", tm.tm_hour % 24, tm.tm_min % 60);
  return buffer;
}

int64_t local_wall_ms(const CivilDate& date, int hours, int minutes) {
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = hours;
  tm.tm_min = minutes;
  // Lets mktime find out whether daylight saving applies on that date; 0 would declare standard
  // time even in summer.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

std::string local_stamp(int64_t wall_ms) {
  return local_date(wall_ms).key() + "T" + local_clock_text(wall_ms);
}

std::string stamp(const CivilDate& date, int hours, int minutes) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "T%02d:%02d", hours % 24, minutes % 60);
  return date.key() + buffer;
}

std::string display_stamp(std::string_view text) {
  // substr clamps the length, so a text shorter than ten characters fails in parse_key and comes
  // back unchanged.
  const auto date = CivilDate::parse_key(text.substr(0, 10));
  if (!date || text.size() != 16 || text[10] != 'T') return std::string(text);
  char buffer[40];
  // The month is cut to three letters and the time is the five characters after "T". The explicit
  // length is needed because a string_view need not end in a zero byte.
  std::snprintf(buffer, sizeof buffer, "%d %.3s %d %.*s", date->day, kMonths[date->month - 1],
                date->year, 5, text.data() + 11);
  return buffer;
}

std::string weekday_name(const CivilDate& date) {
  return kWeekdays[date.weekday()];
}

std::string month_name(const CivilDate& date) {
  return kMonths[date.month - 1];
}

std::string long_date(const CivilDate& date) {
  return std::to_string(date.day) + " " + kMonths[date.month - 1] + " " + std::to_string(date.year);
}

}  // namespace kestrum::server
