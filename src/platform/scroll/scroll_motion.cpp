/*
 * Supplies the arithmetic of a thrown list: the finger's speed from its last samples, then
 * position and speed for a given moment after release. Both come straight from the elapsed time,
 * not from the previous frame, so late or skipped frames do not change the path.
 */
#include "platform/scroll/scroll_motion.h"

#include <cmath>

namespace kestrum {

void VelocityTracker::add(int64_t t_ms, double y) {
  samples_.push_back({t_ms, y});
  while (!samples_.empty() && samples_.front().t_ms < t_ms - kWindowMs) samples_.pop_front();
}

double VelocityTracker::velocity(int64_t now_ms) const {
  const Sample* first = nullptr;
  for (const Sample& s : samples_) {
    if (s.t_ms >= now_ms - kWindowMs) {
      first = &s;
      break;
    }
  }
  if (first == nullptr) return 0;
  const Sample& last = samples_.back();
  const int64_t dt = last.t_ms - first->t_ms;
  if (dt <= 0) return 0;
  return (last.y - first->y) * 1000.0 / static_cast<double>(dt);
}

double Fling::position(int64_t now_ms) const {
  const double t = static_cast<double>(now_ms - start_ms_);
  // The integral of speed() since the start: at 1000 pixels per second it approaches start_ + 325.
  return start_ + velocity_ / 1000.0 * kTimeConstantMs * (1 - std::exp(-t / kTimeConstantMs));
}

double Fling::speed(int64_t now_ms) const {
  const double t = static_cast<double>(now_ms - start_ms_);
  return velocity_ * std::exp(-t / kTimeConstantMs);
}

bool Fling::done(int64_t now_ms) const {
  return std::abs(speed(now_ms)) < kStopSpeed;
}

double Fling::rest() const {
  return start_ + velocity_ / 1000.0 * kTimeConstantMs;
}

}  // namespace kestrum
