/*
 * Builds the node trees of the root's own screens out of the shared pieces in screen_art. Each
 * builder starts with a named container that already holds the backdrop, adds its pieces at fixed
 * stage positions and returns the tree, which the caller then owns. Children added later are drawn
 * above earlier ones, so the backdrop has to go in first. Buttons are built here without a tap
 * handler.
 */
#include "shell/root_screens.h"

#include "platform/display/button.h"
#include "platform/display/container.h"
#include "platform/display/text_box.h"
#include "shell/preference_store.h"
#include "shell/screen_art.h"

namespace kestrum {
namespace {

// The brand sits at the same place on screens 1 and 6, so the move between them is calm.
constexpr double kBrandTop = 150;
// Clear of the brand above it, whose last line starts at 150 + 208 = 358.
constexpr double kPanelTop = 480;

std::unique_ptr<Node> branded_root(const AssetSource& assets, const char* name) {
  auto root = std::make_unique<Container>(name);
  screen_art::add_backdrop(assets, *root);
  return root;
}

}  // namespace

std::unique_ptr<Node> build_logo(const AssetSource& assets) {
  auto root = branded_root(assets, "logo");
  screen_art::add_brand(assets, *root, kBrandTop);
  return root;
}

std::unique_ptr<Node> build_splash(const AssetSource& assets, const std::string& username) {
  using namespace screen_art;
  auto root = branded_root(assets, "splash");
  add_centred_art(assets, *root, "shell/splash_art.svg", "splash_art", 190);
  add_centred_text(*root, "welcome", "Welcome", text_format(36, theme::kLightGrey, true), 440);
  // The store answers "none" for a missing key, so that text means there is no name to show. The
  // lines above and below keep their places either way.
  if (username != PreferenceStore::kNone) {
    // Set in by 40 on each side, which leaves 480 − 80 = 400 for the name; a longer one wraps
    // inside these margins.
    add_centred_text(*root, "welcome_name", username, text_format(22, theme::kAccent, true), 496,
                     40, kStageWidth - 80);
  }
  add_centred_text(*root, "welcome_line", "Getting your events ready",
                   text_format(16, theme::kGrey), 560);
  return root;
}

std::unique_ptr<Node> build_update(const AssetSource& assets, const std::string& app_version) {
  using namespace screen_art;
  auto root = branded_root(assets, "update_inter");
  add_centred_art(assets, *root, "shell/update_art.svg", "update_art", 200);
  add_centred_text(*root, "update_title", "Update required",
                   text_format(30, theme::kLightGrey, true), 424);
  add_centred_text(*root, "update_text",
                   "This version of Kestrum is no longer supported. Install the latest version "
                   "to keep working.",
                   text_format(17, theme::kMidGrey), 478, 50, kStageWidth - 100);
  add_centred_text(*root, "update_version", "Installed version " + app_version,
                   text_format(14, theme::kGrey), 560);
  auto button = std::make_unique<Button>("update_button", "Update now", 300, 56);
  // (480 − 300) / 2 = 90 on each side of the button.
  button->set_position((kStageWidth - 300) / 2, 620);
  root->add_child(std::move(button));
  add_centred_text(*root, "update_hint", "Opens the app's page in your store",
                   text_format(13, theme::kDarkGrey), 694);
  return root;
}

ConnectionCheckScreen build_connection_check(const AssetSource& assets) {
  ConnectionCheckScreen screen;
  screen.root = branded_root(assets, "connection_check");
  screen_art::add_brand(assets, *screen.root, kBrandTop);
  // Both panels get the same top, so the retry appears just where the countdown stood. The result
  // holds plain pointers into root, good only while root keeps those nodes.
  screen.panels = build_watchdog_panels(assets, *screen.root, kPanelTop, kPanelTop);
  return screen;
}

}  // namespace kestrum
