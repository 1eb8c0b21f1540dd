#pragma once
#include <cstdint>

namespace kestrum {

// Local calendar time, as the upload file name needs it (month counted from 0).
struct LocalTime {
  int year = 1970;
  int month = 0;    // 0..11
  int day = 1;      // 1..31
  int weekday = 4;  // 0 = Sunday
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds that only ever move forward; the origin is arbitrary.
  virtual int64_t monotonic_ms() const = 0;
  // Milliseconds since the Unix epoch.
  virtual int64_t wall_ms() const = 0;
  // The wall clock broken down in the local time zone.
  LocalTime local_time() const;
};

LocalTime local_time_of(int64_t wall_ms);

class SystemClock final : public Clock {
 public:
  int64_t monotonic_ms() const override;
  int64_t wall_ms() const override;
};

// Moves only when told; the wall clock is the epoch plus the elapsed virtual time.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(int64_t epoch_ms = 0) : epoch_ms_(epoch_ms) {}
  int64_t monotonic_ms() const override { return now_; }
  int64_t wall_ms() const override { return epoch_ms_ + now_; }
  void set_epoch_ms(int64_t epoch_ms) { epoch_ms_ = epoch_ms; }
  void set_now(int64_t monotonic) { now_ = monotonic; }
  void advance(int64_t ms) { now_ += ms; }

 private:
  int64_t epoch_ms_;
  int64_t now_ = 0;
};

}  // namespace kestrum
