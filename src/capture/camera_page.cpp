/*
 * Builds the camera page's node tree inside a layer owned by someone else and slides that layer
 * into view. The constructor sets up everything once and leaves only the source buttons showing
 * among the controls; later changes of state are made by the page's user through the accessors.
 * The layer owns the nodes and the page keeps plain pointers to them, so the page must not be used
 * after the layer is gone.
 */
#include "capture/camera_page.h"

#include "capture/camera_look.h"
#include "platform/display/color.h"
#include "platform/display/shape.h"
#include "platform/display/svg_node.h"
#include "platform/ease.h"

namespace kestrum {

using namespace camera_look;

namespace {

constexpr double kMargin = 32;
constexpr double kPromptY = 484;
constexpr double kButtonsY = 572;
constexpr double kButtonHeight = 56;
constexpr double kHintY = 648;
constexpr double kFrameGap = 2;  // the frame sits just outside the square

// The primary button is filled with the accent colour and has no border; the other takes the
// surface colour and a border to stand out.
ButtonStyle source_style(bool primary) {
  ButtonStyle style;
  style.fill = primary ? theme::kAccent : theme::kSurface;
  style.has_border = !primary;
  style.border = 0x2A3140;
  style.label.size = 18;
  style.label.color = primary ? theme::kBackground : theme::kLightGrey;
  return style;
}

}  // namespace

CameraPage::CameraPage(const AssetSource& assets, Loop& loop, Node& layer)
    : assets_(assets), loop_(loop), layer_(layer) {
  // Creation order is stacking order: backdrop, photo canvas, mask, then prompt and buttons. The
  // mask has to come after the canvas to cover the photo outside the square.
  auto* backdrop = layer_.emplace_child<Shape>();
  backdrop->set_name("camera_backdrop");
  backdrop->fill_rect(0, 0, kStageWidth, kStageHeight, theme::kBackground);
  backdrop->set_touchable(false);

  canvas_ = layer_.emplace_child<Container>("camera_canvas");
  image_ = canvas_->emplace_child<Container>("image");

  build_mask();

  TextFormat prompt{.size = 18, .color = theme::kLightGrey, .align = Align::kCenter};
  description_ = layer_.emplace_child<TextBox>("", prompt);
  description_->set_name("description_");
  description_->set_multiline(true);
  description_->set_word_wrap(true);
  description_->set_box_size(kStageWidth - 2 * kMargin, 72);
  description_->set_position(kMargin, kPromptY);
  description_->set_touchable(false);

  // Two buttons with a gap of 16 between the margins: (480 - 64 - 16) / 2 = 200 each, at x 32 and
  // 248.
  const double half = (kStageWidth - 2 * kMargin - 16) / 2;
  take_picture_ = layer_.emplace_child<Button>("take_picture", std::string(kTakePictureLabel), half,
                                               kButtonHeight, source_style(true));
  take_picture_->set_position(kMargin, kButtonsY);
  upload_picture_ = layer_.emplace_child<Button>("upload_picture", std::string(kUploadPictureLabel),
                                                 half, kButtonHeight, source_style(false));
  upload_picture_->set_position(kMargin + half + 16, kButtonsY);
  crop_send_ = layer_.emplace_child<Button>("crop_send", std::string(kCropSendLabel), 260,
                                            kButtonHeight, source_style(true));
  // This shares its row with the source buttons, the busy picture and the done picture, so they
  // must not be visible together.
  crop_send_->set_position((kStageWidth - 260) / 2, kButtonsY);

  pinch_icon_ =
      &add_picture("pinch_icon", "capture/pinch_hint.svg", (kStageWidth - 300) / 2, kHintY);
  load_icon_ = &add_picture("load_icon", "capture/busy.svg", (kStageWidth - 56) / 2, kButtonsY);
  complete_ = &add_picture("complete_", "capture/done.svg", (kStageWidth - 56) / 2, kButtonsY);
  crop_send_->set_visible(false);
  pinch_icon_->set_visible(false);
  load_icon_->set_visible(false);
  complete_->set_visible(false);
}

void CameraPage::build_mask() {
  // Dark all round the square and clear inside it; touches over it reach the photo once
  // the page opens.
  auto* mask = layer_.emplace_child<Shape>();
  mask->set_name("mask_bg");
  // The square covers x 63 to 418 and y 110 to 465.
  const double x0 = kSquareX, y0 = kSquareY, s = kSquareSize;
  // The four bands meet without overlapping; an overlap would show as a darker patch, since they
  // are translucent. The right one is 480 - 63 - 355 = 62 wide.
  mask->fill_rect(0, 0, kStageWidth, y0, theme::kBackground, 0.88);
  mask->fill_rect(0, y0 + s, kStageWidth, kStageHeight - y0 - s, theme::kBackground, 0.88);
  mask->fill_rect(0, y0, x0, s, theme::kBackground, 0.88);
  mask->fill_rect(x0 + s, y0, kStageWidth - x0 - s, s, theme::kBackground, 0.88);
  // The frame lines are 1 thick and keep a gap of 2, so the left one runs from x 60 to 61. None of
  // them reaches into the square that is uploaded.
  const double g = kFrameGap;
  mask->fill_rect(x0 - g - 1, y0 - g - 1, s + 2 * g + 2, 1, theme::kAccent);
  mask->fill_rect(x0 - g - 1, y0 + s + g, s + 2 * g + 2, 1, theme::kAccent);
  mask->fill_rect(x0 - g - 1, y0 - g, 1, s + 2 * g, theme::kAccent);
  mask->fill_rect(x0 + s + g, y0 - g, 1, s + 2 * g, theme::kAccent);
  mask_bg_ = mask;
}

Node& CameraPage::add_picture(std::string name, std::string_view file, double x, double y) {
  auto* holder = layer_.emplace_child<Container>(std::move(name));
  // `name` has been moved from by now, so the art's name is built from the holder's.
  auto art = load_svg_asset(assets_, file, std::string(holder->name()) + "_art");
  art->set_touchable(false);
  holder->add_child(std::move(art));
  holder->set_position(x, y);
  holder->set_touchable(false);
  return *holder;
}

void CameraPage::slide_in() {
  layer_.set_visible(true);
  layer_.raise_to_front();
  // The lambda captures the layer itself, not this object.
  Node& page = layer_;
  // The layer starts one stage width to the right and ends at x 0. Storing the new tween destroys
  // the one from an earlier opening.
  slide_ = std::make_unique<Tween>(
      loop_, [&page](double x) { page.set_x(x); }, kStageWidth, 0, kSlideSeconds, Ease::kSineIn,
      page.weak_ptr());
}

}  // namespace kestrum
