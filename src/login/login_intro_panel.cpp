/*
 * Builds the intro scene as one container under the given parent, which then owns every node; the
 * panel keeps plain pointers to the container and the button for its accessors. The background
 * goes in first so that the logo, texts and button lie over it.
 */
#include "login/login_intro_panel.h"

#include "login/login_look.h"
#include "login/login_text.h"
#include "platform/display/svg_node.h"

namespace kestrum {

namespace {
constexpr double kLogoTop = 40;
// Used only to place the app name beside the logo; the artwork is not scaled to it, so a logo of
// another width needs this changed too.
constexpr double kLogoSize = 44;
constexpr double kHeadlineTop = 462;
constexpr double kBodyTop = 556;
constexpr double kButtonTop = 668;
constexpr double kFooterTop = 744;

}  // namespace

LoginIntroPanel::LoginIntroPanel(const AssetSource& assets, Node& parent) {
  using namespace login_look;
  root_ = parent.emplace_child<Container>("login_scene1");
  root_->add_child(load_svg_asset(assets, "login/intro_background.svg", "intro_art"));

  auto logo = load_svg_asset(assets, "login/logo_mark.svg", "logo_mark");
  logo->set_position(kMargin, kLogoTop);
  root_->add_child(std::move(logo));
  // Starts at x = 40 + 44 + 12 = 96, to the right of the logo.
  add_login_text(*root_, "app_name", kAppName,
                 {.size = 26, .color = theme::kLightGrey, .bold = true}, kMargin + kLogoSize + 12,
                 kLogoTop + 5, 240);

  add_login_text(*root_, "intro_headline", kIntroHeadline, title_format(), kMargin, kHeadlineTop,
                 kContentWidth);
  add_login_text(*root_, "intro_body", kIntroBody, body_format(), kMargin, kBodyTop, kContentWidth);

  // Ends at 668 + 56 = 724, which leaves 20 above the footer.
  login_button_ = root_->emplace_child<Button>("login_button", std::string(kSignIn), kContentWidth,
                                               kButtonHeight, primary_button());
  login_button_->set_position(kMargin, kButtonTop);

  add_login_text(*root_, "intro_footer", kIntroFooter, small_format(Align::kCenter), kMargin,
                 kFooterTop, kContentWidth);
}

}  // namespace kestrum
