#pragma once
#include <functional>
#include <memory>

#include "platform/display/container.h"
#include "shell/busy_indicator.h"
#include "shell/connection_watchdog.h"
#include "shell/watchdog_panels.h"

namespace kestrum {

class AssetSource;

class DebugLog;
class Loop;

// The loading overlay `checking`: a cover over the content with a turning busy mark, and
// its own connection watchdog with the countdown and retry panels. While shown it is drawn
// above all content and takes every touch on it, faded or not, until it is hidden.
class LoadingOverlay {
 public:
  // Builds the overlay, hidden, as the top child of `parent`. It stands outside the
  // scrolled content, so that wherever the content is scrolled it covers what is in view.
  LoadingOverlay(Loop& loop, DebugLog& log, const AssetSource& assets, Node& parent);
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

  // Visible at opacity 1, over the content's visible window.
  void show();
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
