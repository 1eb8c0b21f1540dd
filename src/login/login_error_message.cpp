#include "login/login_error_message.h"

#include "login/login_look.h"
#include "platform/display/svg_node.h"
#include "platform/display/text_box.h"

namespace kestrum {

namespace {
constexpr double kCardHeight = 72;
constexpr double kIconX = 16;
constexpr double kIconSize = 28;
constexpr double kTextX = 56;
constexpr double kTextTop = 10;
}  // namespace

LoginErrorMessage::LoginErrorMessage(Node& parent, double x, double y) {
  using namespace login_look;
  root_ = parent.emplace_child<Container>("error");
  root_->set_position(x, y);
  // A message, not a control: touches pass through to whatever lies below.
  root_->set_touchable(false);
  root_->set_touch_children(false);
  root_->add_child(load_svg_asset("login/error_card.svg"));
  auto icon = load_svg_asset("login/error_icon.svg");
  icon->set_position(kIconX, (kCardHeight - kIconSize) / 2);
  root_->add_child(std::move(icon));

  auto text = std::make_unique<TextBox>();
  text->set_name("error_text");
  text->set_format({.size = 15, .color = theme::kLightGrey, .leading = 1});
  text->set_word_wrap(true);
  text->set_multiline(true);
  text->set_box_size(kContentWidth - kTextX - 12, kCardHeight - 2 * kTextTop);
  text->set_markup("<b>" + std::string(kErrorTitle) + "</b>\n" + std::string(kErrorBody));
  text->set_position(kTextX, kTextTop);
  root_->add_child(std::move(text));

  root_->set_alpha(0);
}

}  // namespace kestrum
