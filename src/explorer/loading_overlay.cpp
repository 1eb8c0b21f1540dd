/*
 * Ties a connection watchdog, its countdown and retry panels and a busy mark to one cover node.
 * The mark runs while the cover is visible and stops when a retry is offered, either at the end of
 * the countdown or on a reported lost connection. Showing the cover and running the timer are
 * separate calls, so a caller makes both.
 */
#include "explorer/loading_overlay.h"

#include "explorer/explorer_look.h"
#include "platform/display/svg_node.h"

namespace kestrum {
namespace {

using namespace explorer_look;

// Placed in the part of the window below the header.
constexpr double kBusyTop = 300;
constexpr double kTimeoutTop = 372;
constexpr double kRetryTop = 330;

}  // namespace

LoadingOverlay::LoadingOverlay(Loop& loop, DebugLog& log, const AssetSource& assets, Node& parent)
    : watchdog_(loop, log) {
  checking_ = parent.emplace_child<Container>("checking");
  // The cover is one target over the whole window: nothing under it takes a touch.
  checking_->add_child(load_svg_asset(assets, "explorer/overlay_cover.svg", "cover"));
  busy_ = std::make_unique<BusyIndicator>(loop, assets, *checking_, kStageWidth / 2, kBusyTop,
                                          kLoading);
  busy_->node().set_alpha(1);
  panels_ = build_watchdog_panels(assets, *checking_, kTimeoutTop, kRetryTop);
  watchdog_.attach_panels(panels_);
  watchdog_.set_countdown_zero_hook([this] {
    // Read when the countdown ends, so a hook set after construction still runs; with none set,
    // only the mark is hidden.
    if (countdown_zero_) countdown_zero_();
    retry_offered();
  });
  checking_->set_visible(false);
}

LoadingOverlay::~LoadingOverlay() {
  watchdog_.stopRevealTimer();
  watchdog_.detach_panels();
}

void LoadingOverlay::set_countdown_zero_hook(std::function<void()> hook) {
  countdown_zero_ = std::move(hook);
}

void LoadingOverlay::revealTimer() {
  watchdog_.revealTimer();
  if (checking_->visible()) busy_->show();
}

void LoadingOverlay::stopRevealTimer() {
  watchdog_.stopRevealTimer();
}

void LoadingOverlay::noConnection() {
  watchdog_.noConnection();
  retry_offered();
}

void LoadingOverlay::retry_offered() {
  busy_->hide();
}

void LoadingOverlay::show() {
  checking_->set_visible(true);
  // A dismissal may have faded this node, so its opacity is put back each time.
  checking_->set_alpha(1);
  if (!panels_.mc_retry->visible()) busy_->show();
}

void LoadingOverlay::hide_panels() {
  panels_.mc_retry->set_visible(false);
  panels_.mc_timeout->set_visible(false);
  if (checking_->visible()) busy_->show();
}

void LoadingOverlay::hide() {
  checking_->set_visible(false);
  busy_->hide();
}

}  // namespace kestrum
