/*
 * Builds a finite series of ticks by re-arming a single one-shot timer.
 */
#include "platform/repeating_timer.h"

namespace kestrum {

void RepeatingTimer::start() {
  stop();
  count_ = 0;
  if (repeat_count_ <= 0) return;
  next_.start(delay_ms_, [this] { fire(); });
}

void RepeatingTimer::fire() {
  ++count_;
  const bool last = count_ >= repeat_count_;
  // Re-armed before the handler runs, so stop() called inside it cancels the next tick.
  if (!last) next_.restart();
  const WeakPtr<RepeatingTimer> self = weak_.get_weak_ptr();
  if (on_tick_) on_tick_(count_);
  if (!self) return;  // the tick handler dropped this timer
  if (last && on_complete_) on_complete_();
}

}  // namespace kestrum
