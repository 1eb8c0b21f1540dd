/*
 * Builds the countdown and the retry panel as two hidden containers and returns plain pointers to
 * the parts a watchdog works with. Each panel is filled in its own coordinates from 0, 0, then
 * placed and handed to the parent, which owns it from there. The pointers are good only as long as
 * the panels exist, which is what the alive member tells.
 */
#include "shell/watchdog_panels.h"

#include "platform/asset_source.h"
#include "platform/display/button.h"
#include "platform/display/container.h"
#include "platform/display/multi_state_icon.h"
#include "platform/display/svg_node.h"
#include "platform/display/text_box.h"
#include "shell/screen_art.h"

namespace kestrum {
namespace {

constexpr double kCardWidth = 360;
// (480 − 360) / 2 = 60, which centres both cards on the stage.
constexpr double kCardX = (screen_art::kStageWidth - kCardWidth) / 2;
constexpr double kTimeoutHeight = 156;
// The button ends at 184 + 52 = 236, which leaves 22 below it, the same gap as above the icon.
// Moving the button means changing this too.
constexpr double kRetryHeight = 258;

void build_timeout(Node& panel, WatchdogPanels& out) {
  using namespace screen_art;
  add_card(panel, 0, 0, kCardWidth, kTimeoutHeight);
  add_centred_text(panel, "timeout_title", "Waiting for the server",
                   text_format(19, theme::kLightGrey, true), 20, 0, kCardWidth);
  // Kept in the result because the number changes while the panel shows; "9" is only the text it
  // is built with.
  out.seconds_ = add_centred_text(panel, "seconds_", "9", text_format(50, theme::kAccent, true), 50,
                                  0, kCardWidth);
  add_centred_text(panel, "timeout_caption", "seconds until you can try again",
                   text_format(14, theme::kGrey), 118, 0, kCardWidth);
}

void build_retry(const AssetSource& assets, Node& panel, WatchdogPanels& out) {
  using namespace screen_art;
  add_card(panel, 0, 0, kCardWidth, kRetryHeight);
  auto icon = std::make_unique<MultiStateIcon>("error_icon");
  // The order sets the state numbers: waiting becomes 1, the default, and offline 2. Swapping the
  // files would show the wrong picture for each state.
  for (const char* file : {"shell/icon_waiting.svg", "shell/icon_offline.svg"}) {
    icon->add_state(load_svg_asset(assets, file))->set_touchable(false);
  }
  // Counts on artwork 72 wide: (360 − 72) / 2 = 144.
  icon->set_position((kCardWidth - 72) / 2, 22);
  icon->set_touchable(false);
  out.error_icon = panel.add_child(std::move(icon));
  add_centred_text(panel, "retry_title", "No answer from the server",
                   text_format(20, theme::kLightGrey, true), 106, 0, kCardWidth);
  // Set in by 24 on each side, so the text wraps within 360 − 48 = 312.
  add_centred_text(panel, "retry_text", "Check your connection, then try again.",
                   text_format(15, theme::kMidGrey), 138, 24, kCardWidth - 48);
  auto button = std::make_unique<Button>("retry_button", "Try again", 240, 52);
  button->set_position((kCardWidth - 240) / 2, 184);
  out.retry_button = panel.add_child(std::move(button));
}

}  // namespace

WatchdogPanels build_watchdog_panels(const AssetSource& assets, Node& parent, double timeout_top,
                                     double retry_top) {
  WatchdogPanels out;
  auto timeout = std::make_unique<Container>("mc_timeout");
  build_timeout(*timeout, out);
  timeout->set_position(kCardX, timeout_top);
  timeout->set_visible(false);
  auto retry = std::make_unique<Container>("mc_retry");
  build_retry(assets, *retry, out);
  retry->set_position(kCardX, retry_top);
  retry->set_visible(false);
  // Handing over the owning pointer does not move the node, so the pointers stored while the
  // panels were being filled still hold.
  out.mc_timeout = parent.add_child(std::move(timeout));
  // Drawn above the countdown: when both show, the retry is what the user sees.
  out.mc_retry = parent.add_child(std::move(retry));
  // One weak pointer stands for both panels. That works because they share a parent and are meant
  // to be dropped together, so do not remove one of them alone.
  out.alive = out.mc_retry->weak_ptr();
  return out;
}

}  // namespace kestrum
