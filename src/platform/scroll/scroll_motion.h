#pragma once
#include <cstdint>
#include <deque>

namespace kestrum {

// How fast the finger went just before it let go, from the clock's times of its last moves.
// Moves that share one instant say nothing about speed, so they give none.
class VelocityTracker {
 public:
  // Only this much of the end of a drag counts: a finger that rests before it lifts
  // throws nothing.
  static constexpr int64_t kWindowMs = 100;

  void clear() { samples_.clear(); }
  void add(int64_t t_ms, double y);
  // Pixels per second at `now_ms` (positive downwards); 0 without two samples at
  // different times within the window.
  double velocity(int64_t now_ms) const;

 private:
  struct Sample {
    int64_t t_ms;
    double y;
  };
  std::deque<Sample> samples_;
};

// A throw that slows down exponentially, as a phone's list does: the speed falls by the
// same share every millisecond, so the distance covered is speed × time constant.
class Fling {
 public:
  // Speed falls to 1/e in this time.
  static constexpr double kTimeConstantMs = 325;
  // Below this speed (pixels per second) the throw is over.
  static constexpr double kStopSpeed = 20;

  Fling() = default;
  Fling(double start, double velocity, int64_t start_ms)
      : start_(start), velocity_(velocity), start_ms_(start_ms) {}

  double position(int64_t now_ms) const;
  double speed(int64_t now_ms) const;
  bool done(int64_t now_ms) const;
  // Where it comes to rest if nothing stops it.
  double rest() const;

 private:
  double start_ = 0, velocity_ = 0;
  int64_t start_ms_ = 0;
};

}  // namespace kestrum
