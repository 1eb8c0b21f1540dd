#include "util/civil_date.h"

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
  localtime_r(&seconds, &tm);
  return tm;
}

bool digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

int number(std::string_view text) {
  int n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

// Civil-from-days and days-from-civil after H. Hinnant's public-domain algorithms.
int64_t CivilDate::serial() const {
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilDate::from_serial(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  return {y, m, d};
}

int CivilDate::weekday() const {
  const int64_t s = serial();
  return static_cast<int>(s >= -4 ? (s + 4) % 7 : (s + 5) % 7 + 6);
}

std::string CivilDate::key() const {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
  return buffer;
}

std::optional<CivilDate> CivilDate::parse_key(std::string_view key) {
  if (key.size() != 10 || key[4] != '-' || key[7] != '-') return std::nullopt;
  const auto y = key.substr(0, 4), m = key.substr(5, 2), d = key.substr(8, 2);
  if (!digits(y) || !digits(m) || !digits(d)) return std::nullopt;
  const CivilDate date{number(y), number(m), number(d)};
  if (date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
  // Round-tripping rejects the 31st of a 30-day month and the like.
  if (!(from_serial(date.serial()) == date)) return std::nullopt;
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
  const auto date = CivilDate::parse_key(text.substr(0, 10));
  if (!date || text.size() != 16 || text[10] != 'T') return std::string(text);
  char buffer[40];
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
