#include "login/login_error_message.h"

#include "login/login_look.h"
#include "login/login_text.h"
#include "platform/display/shape.h"
#include "platform/display/svg_node.h"

namespace kestrum {

namespace {
constexpr double kIconX = 16;
constexpr double kIconSize = 28;
constexpr double kTextX = 56;
constexpr double kPadding = 12;
}  // namespace

LoginErrorMessage::LoginErrorMessage(const AssetSource& assets, Node& parent, double x, double y) {
  using namespace login_look;
  root_ = parent.emplace_child<Container>("error");
  root_->set_position(x, y);
  // A message, not a control: touches pass through to whatever lies below.
  root_->set_touchable(false);
  root_->set_touch_children(false);
  // The card grows with its text, so it is drawn rather than taken from fixed artwork.
  auto* card = root_->emplace_child<Shape>("error_card");
  auto* icon = root_->add_child(load_svg_asset(assets, "login/error_icon.svg"));
  auto* text = add_login_text(*root_, "error_text", "",
                              {.size = 15, .color = theme::kLightGrey, .leading = 2}, kTextX,
                              kPadding, kContentWidth - kTextX - kPadding);
  text->set_markup("<b>" + std::string(kErrorTitle) + "</b>\n" + std::string(kErrorBody));

  const double height = text->height() + 2 * kPadding;
  card->line_style(1.5, theme::kWarning, 0.55);
  card->begin_fill(theme::kWarning, 0.12);
  card->draw_round_rect(0, 0, kContentWidth, height, theme::kButtonRadius);
  card->end_fill();
  icon->set_position(kIconX, (height - kIconSize) / 2);

  root_->set_alpha(0);
}

}  // namespace kestrum
