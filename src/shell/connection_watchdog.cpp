/*
 * Times the wait for an answer and shows it on panels owned by someone else. revealTimer starts a
 * one-shot delay, which hands over to ShortTimer and its repeating countdown; the last tick leads
 * to onTimerComplete. Panels are reached through plain pointers, so each use checks first that
 * they are still alive, and the timers can run on without them.
 */
#include "shell/connection_watchdog.h"

#include <string>

#include "platform/debug_log.h"
#include "platform/display/multi_state_icon.h"
#include "platform/display/text_box.h"

namespace kestrum {

bool ConnectionWatchdog::panels_alive() const {
  return !panels_.alive.expired();
}

void ConnectionWatchdog::show(Node* panel, bool visible) const {
  if (panel != nullptr && panels_alive()) panel->set_visible(visible);
}

void ConnectionWatchdog::show_seconds() const {
  if (panels_.seconds_ != nullptr && panels_alive()) {
    panels_.seconds_->set_text(std::to_string(second_));
  }
}

void ConnectionWatchdog::revealTimer() {
  // Both stages are stopped first, so a restart during the countdown begins again with the full
  // delay.
  reveal_.stop();
  if (minuteTimer_) minuteTimer_->stop();
  show(panels_.mc_retry, false);
  show(panels_.mc_timeout, false);
  reveal_.start(kRevealDelayMs, [this] {
    show(panels_.mc_timeout, true);
    ShortTimer();
  });
}

void ConnectionWatchdog::ShortTimer() {
  second_ = kTicks;
  show_seconds();
  show(panels_.mc_timeout, true);
  minuteTimer_ = std::make_unique<RepeatingTimer>(loop_, kTickMs, kTicks);
  minuteTimer_->on_tick([this](int count) { onTick(count); });
  minuteTimer_->on_complete([this] { onTimerComplete(); });
  minuteTimer_->start();
}

void ConnectionWatchdog::onTick(int count) {
  log_.write("tick " + std::to_string(count));
  // second_ starts at 9, so the first tick shows 8 and the ninth shows 0.
  --second_;
  show_seconds();
}

void ConnectionWatchdog::onTimerComplete() {
  if (countdown_zero_) countdown_zero_();
  show(panels_.mc_retry, true);
  log_.write("Time's Up!");
}

void ConnectionWatchdog::stopRevealTimer() {
  reveal_.stop();
  log_.write("clear reveal");
  if (minuteTimer_) {
    log_.write("clear timeout");
    // The timer object is kept after stopping, and counting() tells the two states apart by asking
    // whether it is running.
    minuteTimer_->stop();
  }
}

void ConnectionWatchdog::noConnection() {
  show(panels_.mc_retry, true);
  show(panels_.mc_timeout, false);
  if (panels_.error_icon != nullptr && panels_alive()) panels_.error_icon->set_state(2);
}

}  // namespace kestrum
