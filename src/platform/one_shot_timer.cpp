#include "platform/one_shot_timer.h"

#include <utility>

namespace kestrum {

void OneShotTimer::start(int64_t delay_ms, std::function<void()> task) {
  stop();
  delay_ms_ = delay_ms;
  task_ = std::move(task);
  id_ = loop_.start_timer(delay_ms_, [this] { fire(); });
}

void OneShotTimer::restart() {
  if (!task_) return;
  stop();
  id_ = loop_.start_timer(delay_ms_, [this] { fire(); });
}

void OneShotTimer::stop() {
  if (id_ != 0) loop_.cancel_timer(id_);
  id_ = 0;
}

void OneShotTimer::fire() {
  id_ = 0;
  // A copy runs: the task may destroy this timer with its owner, or start it anew.
  std::function<void()> task = task_;
  task();
}

}  // namespace kestrum
