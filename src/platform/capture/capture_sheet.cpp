/*
 * Builds a modal sheet on the stage's top layer: backdrop, title bar with Cancel, and an empty
 * body for the owner. The Cancel button and the Escape key both end in the `cancelled` signal; the
 * sheet never closes itself, and its destructor takes the nodes down.
 */
#include "platform/capture/capture_sheet.h"

#include "platform/display/button.h"
#include "platform/display/container.h"
#include "platform/display/shape.h"
#include "platform/display/stage.h"
#include "platform/display/text_box.h"

namespace kestrum {

namespace {

ButtonStyle cancel_style() {
  ButtonStyle style;
  style.fill_alpha = 0;
  style.has_border = true;
  style.border = theme::kMidGrey;
  style.label.size = 17;
  style.label.color = theme::kLightGrey;
  style.label.bold = false;
  return style;
}

}  // namespace

CaptureSheet::CaptureSheet(Stage& stage, const std::string& prefix, const std::string& title)
    : stage_(stage) {
  root_ = stage.top_layer().emplace_child<Container>(prefix + "_sheet");
  // Covers the whole stage, so no touch reaches the app beneath.
  auto* backdrop = root_->emplace_child<Shape>(prefix + "_backdrop");
  backdrop->fill_rect(0, 0, Stage::kWidth, Stage::kHeight, theme::kBackground);

  auto* header = root_->emplace_child<Shape>(prefix + "_header");
  header->fill_rect(0, 0, Stage::kWidth, kHeaderHeight, theme::kSurface);
  auto* text = root_->add_child(std::make_unique<TextBox>(
      title, TextFormat{.size = 22, .color = theme::kLightGrey, .bold = true}));
  text->set_name(prefix + "_title");
  text->set_auto_size(AutoSize::kLeft);
  // Centres the title by its measured height, so text and auto-size must be set before this.
  text->set_position(20, (kHeaderHeight - text->height()) / 2);
  text->set_touchable(false);

  auto* cancel =
      root_->emplace_child<Button>(prefix + "_cancel", "Cancel", 104, 44, cancel_style());
  cancel->set_position(Stage::kWidth - 16 - 104, (kHeaderHeight - 44) / 2);
  // Emits while the button's tap is still being handled. An owner should drop the sheet later, as
  // PhotoPicker does by posting its close to the loop.
  cancel->on_tap().add({this, nullptr}, [this](const PointerEvent&) { cancelled.emit(); });

  // Left at its default position, below no offset of the header's; content has to start at
  // kHeaderHeight itself.
  body_ = root_->emplace_child<Container>(prefix + "_body");
  stage.escape_pressed.add({this, nullptr}, [this] { cancelled.emit(); });
}

CaptureSheet::~CaptureSheet() {
  // The stage outlives the sheet and its handler captures `this`, so it must be disconnected here.
  stage_.escape_pressed.remove({this, nullptr});
  if (root_ != nullptr) root_->remove_from_parent();
}

Node& CaptureSheet::root() {
  return *root_;
}

}  // namespace kestrum
