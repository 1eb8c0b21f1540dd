#pragma once
#include <cstdint>
#include <functional>

#include "platform/loop.h"

namespace kestrum {

// A timer that runs its task once. Make it a member of the object the task calls into:
// destroying the owner destroys the timer, which cancels it, so a task never runs into a
// dead receiver.
//
//   class Form {
//     OneShotTimer hide_timer_{loop};
//     void on_answer() { hide_timer_.start(1000, [this] { loading_->hide(); }); }
//   };
//
// The task may restart or stop its own timer, or destroy the owner, while it runs.
class OneShotTimer {
 public:
  explicit OneShotTimer(Loop& loop) : loop_(loop) {}
  ~OneShotTimer() { stop(); }
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;

  // Runs `task` once, `delay_ms` from now; a pending run is dropped first.
  void start(int64_t delay_ms, std::function<void()> task);
  // Starts the last task again with its delay, counted from now (nothing if never started).
  void restart();
  // Drops the pending run, if any; the task is kept for restart().
  void stop();
  bool pending() const { return id_ != 0; }
  int64_t delay_ms() const { return delay_ms_; }

 private:
  void fire();

  Loop& loop_;
  int64_t delay_ms_ = 0;
  std::function<void()> task_;
  TimerId id_ = 0;
};

}  // namespace kestrum
