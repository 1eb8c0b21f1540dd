/*
 * Reads the system's clocks in milliseconds and breaks wall time down into local calendar fields.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace kestrum {

LocalTime local_time_of(int64_t wall_ms) {
  // Floor division so that times before 1970 still land on the right second.
  int64_t secs = wall_ms / 1000;
  // Integer division truncates towards zero: -1 ms gives 0 with remainder -1, so one is taken off
  // to reach second -1, the last one before the epoch.
  if (wall_ms % 1000 < 0) --secs;
  const auto t = static_cast<std::time_t>(secs);
  std::tm tm{};
  localtime_r(&t, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon, tm.tm_mday, tm.tm_wday,
                   tm.tm_hour,        tm.tm_min, tm.tm_sec};
}

LocalTime Clock::local_time() const {
  return local_time_of(wall_ms());
}

int64_t SystemClock::monotonic_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::wall_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace kestrum
