/*
 * Builds one input row and swaps its two frames as the text field gains and loses focus. A tap on
 * either frame is passed on as focus for the field, whose own focus signals then drive the swap.
 */
#include "login/login_field.h"

#include "login/login_look.h"
#include "platform/display/stage.h"

namespace kestrum {

namespace {
constexpr double kIconInset = 16;
constexpr double kIconSize = 24;
constexpr double kTextInset = 52;
constexpr double kTextHeight = 32;
}  // namespace

LoginField::LoginField(const AssetSource& assets, Node& parent, std::string field_name,
                       std::string_view icon_file, std::string_view placeholder, double x, double y)
    : placeholder_(placeholder) {
  using namespace login_look;
  row_ = parent.emplace_child<Container>(field_name + "_row");
  row_->set_position(x, y);
  frame_ = row_->add_child(load_svg_asset(assets, "login/field_frame.svg"));
  frame_focused_ = row_->add_child(load_svg_asset(assets, "login/field_frame_focused.svg"));
  frame_focused_->set_visible(false);
  auto icon = load_svg_asset(assets, icon_file);
  icon->set_position(kIconInset, (kFieldHeight - kIconSize) / 2);
  // The icon lies over the frame, so it must not take the taps meant for it.
  icon->set_touchable(false);
  row_->add_child(std::move(icon));

  input_ = row_->emplace_child<TextInput>(std::move(field_name), field_format());
  input_->set_position(kTextInset, (kFieldHeight - kTextHeight) / 2);
  // Leaves 52 on the left for the icon and 16 on the right.
  input_->set_box_size(kContentWidth - kTextInset - kIconInset, kTextHeight);
  input_alive_ = input_->weak_ptr();
  input_->focus_in.add(ListenerKey{this, nullptr}, [this](TextInput&) { show_focus(true); });
  input_->focus_out.add(ListenerKey{this, nullptr}, [this](TextInput&) { show_focus(false); });
  // The whole frame is the touch target, not only the line of text inside it. A press
  // outside the text blurs the field, so the frame gives the focus on release.
  for (SvgNode* frame : {frame_, frame_focused_})
    frame->on_tap().add(ListenerKey{this, nullptr}, [this](const PointerEvent&) {
      if (Stage* stage = input_->stage()) stage->set_focus(input_);
    });
}

LoginField::~LoginField() {
  // The row's nodes belong to the parent's tree and may be gone before this object; the input's
  // weak pointer stands for the frames too, so nothing is touched once it is empty.
  if (!input_alive_) return;
  input_->focus_in.remove_receiver(this);
  input_->focus_out.remove_receiver(this);
  frame_->on_tap().remove_receiver(this);
  frame_focused_->on_tap().remove_receiver(this);
}

// Exactly one frame shows after each call.
void LoginField::show_focus(bool focused) {
  frame_focused_->set_visible(focused);
  frame_->set_visible(!focused);
}

}  // namespace kestrum
