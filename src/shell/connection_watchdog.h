#pragma once
#include <functional>
#include <memory>

#include "platform/loop.h"
#include "platform/one_shot_timer.h"
#include "platform/repeating_timer.h"
#include "shell/watchdog_panels.h"

namespace kestrum {

class DebugLog;

// Watches for an answer: nothing for 3 s, then a countdown from 9 to 0, one second a step,
// and at 0 the retry panel; a connection error shows the retry panel at once. It neither
// sends nor cancels requests; what its owner does at 0 goes through the countdown hook.
class ConnectionWatchdog {
 public:
  static constexpr int64_t kRevealDelayMs = 3000;
  static constexpr int64_t kTickMs = 1000;
  static constexpr int kTicks = 9;

  ConnectionWatchdog(Loop& loop, DebugLog& log) : loop_(loop), log_(log), reveal_(loop) {}
  ConnectionWatchdog(const ConnectionWatchdog&) = delete;
  ConnectionWatchdog& operator=(const ConnectionWatchdog&) = delete;

  // The panels to drive; replaced when the owner builds new ones.
  void attach_panels(const WatchdogPanels& panels) { panels_ = panels; }
  void detach_panels() { panels_ = {}; }
  const WatchdogPanels& panels() const { return panels_; }
  // Runs first when the countdown reaches 0, before the retry panel shows.
  void set_countdown_zero_hook(std::function<void()> hook) { countdown_zero_ = std::move(hook); }

  // Start watching: drop any reveal or countdown, hide both panels, reveal in 3000 ms.
  void revealTimer();
  // Start the countdown at 9 (called by the reveal).
  void ShortTimer();
  void onTick(int count);
  void onTimerComplete();
  // Stop watching; the panels keep whatever they show.
  void stopRevealTimer();
  // A connection error: the retry panel with the no-connection icon, no countdown.
  void noConnection();

  bool revealing() const { return reveal_.pending(); }
  bool counting() const { return minuteTimer_ && minuteTimer_->running(); }
  int second() const { return second_; }

 private:
  bool panels_alive() const;
  void show(Node* panel, bool visible) const;
  void show_seconds() const;

  Loop& loop_;
  DebugLog& log_;
  WatchdogPanels panels_;
  std::function<void()> countdown_zero_;
  OneShotTimer reveal_;
  std::unique_ptr<RepeatingTimer> minuteTimer_;
  int second_ = 0;
};

}  // namespace kestrum
