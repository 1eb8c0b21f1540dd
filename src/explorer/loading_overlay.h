#pragma once
#include <functional>
#include <memory>

#include "platform/display/container.h"
#include "shell/busy_indicator.h"
#include "shell/connection_watchdog.h"
#include "shell/watchdog_panels.h"

namespace kestrum {

class DebugLog;
class Loop;

// The loading overlay `checking`: a cover over the content with a turning busy mark, and
// its own connection watchdog with the countdown and retry panels. While shown it is drawn
// above all content and takes every touch on it, faded or not, until it is hidden.
class LoadingOverlay {
 public:
  // Builds the overlay, hidden, as the top child of `content`.
  LoadingOverlay(Loop& loop, DebugLog& log, Node& content);
  ~LoadingOverlay();
  LoadingOverlay(const LoadingOverlay&) = delete;
  LoadingOverlay& operator=(const LoadingOverlay&) = delete;

  Node& node() const { return *checking_; }
  const WatchdogPanels& panels() const { return panels_; }
  Button& retry_button() const { return *panels_.retry_button; }
  ConnectionWatchdog& watchdog() { return watchdog_; }
  BusyIndicator& busy() { return *busy_; }

  // Runs at the end of the countdown, before the retry panel shows.
  void set_countdown_zero_hook(std::function<void()> hook);

  // The watchdog's operations; the busy mark turns exactly while no panel offers a retry.
  void revealTimer();
  void stopRevealTimer();
  void noConnection();

  // Visible at opacity 1, above everything else in the content, over the content's
  // visible window whose top is `window_top` (in the content's coordinates).
  void show(double window_top);
  // Hides the retry panel and the countdown.
  void hide_panels();
  void hide();
  bool shown() const { return checking_->visible(); }

 private:
  void retry_offered();

  Container* checking_ = nullptr;
  WatchdogPanels panels_;
  std::unique_ptr<BusyIndicator> busy_;
  ConnectionWatchdog watchdog_;
  std::function<void()> countdown_zero_;
};

}  // namespace kestrum
