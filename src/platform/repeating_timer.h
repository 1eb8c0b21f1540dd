#pragma once
#include <cstdint>
#include <functional>

#include "platform/one_shot_timer.h"
#include "platform/weak.h"

namespace kestrum {

// A timer that ticks `repeat_count` times, `delay_ms` apart, then completes right after
// the last tick. Like OneShotTimer, a member of the object it calls into.
class RepeatingTimer {
 public:
  RepeatingTimer(Loop& loop, int64_t delay_ms, int repeat_count)
      : delay_ms_(delay_ms), repeat_count_(repeat_count), next_(loop) {}
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;

  void on_tick(std::function<void(int count)> fn) { on_tick_ = std::move(fn); }
  void on_complete(std::function<void()> fn) { on_complete_ = std::move(fn); }

  void start();
  void stop() { next_.stop(); }
  bool running() const { return next_.pending(); }
  int current_count() const { return count_; }

 private:
  void fire();

  int64_t delay_ms_;
  int repeat_count_;
  int count_ = 0;
  std::function<void(int)> on_tick_;
  std::function<void()> on_complete_;
  OneShotTimer next_;
  WeakPtrFactory<RepeatingTimer> weak_{this};  // last
};

}  // namespace kestrum
