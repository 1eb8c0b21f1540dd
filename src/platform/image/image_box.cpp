/*
 * Fetches a picture through the loader and shows it fitted and centred in a fixed box. load()
 * keeps the loader's handle, and the answer comes back through show() or fail(), which set the
 * state and then emit a signal. The bitmap is owned by the node tree, under the mask if there is
 * one and else under the box; bitmap_ and mask_ are plain pointers that must be reset when their
 * node goes.
 */
#include "platform/image/image_box.h"

#include <algorithm>
#include <cmath>

#include "platform/display/bitmap.h"
#include "platform/display/square_mask.h"
#include "platform/image/decoded_bitmap.h"

namespace kestrum {

std::string_view to_string(ImageBox::State state) {
  switch (state) {
    case ImageBox::State::kEmpty:
      return "empty";
    case ImageBox::State::kLoading:
      return "loading";
    case ImageBox::State::kShown:
      return "shown";
    case ImageBox::State::kFailed:
      return "failed";
  }
  return "empty";
}

ImageBox::ImageBox(ImageLoader& loader, double width, double height)
    : loader_(loader), box_width_(std::max(0.0, width)), box_height_(std::max(0.0, height)) {}

ImageBox::~ImageBox() = default;

void ImageBox::load(std::string url) {
  // After a failure the same address is fetched again.
  if (url == url_ && (state_ == State::kLoading || state_ == State::kShown)) return;
  url_ = std::move(url);
  clear_picture();
  state_ = State::kLoading;
  const double scale = loader_.render_scale();
  // Device pixels, rounded up so that the decode covers the box; the 1e-9 keeps floating-point
  // noise such as 100.0000000001 from becoming 101.
  const DecodeBox want{static_cast<int>(std::ceil(box_width_ * scale - 1e-9)),
                       static_cast<int>(std::ceil(box_height_ * scale - 1e-9))};
  // Assigning cancels the load before: its answer, however late, never shows.
  const auto self = weak_static_cast<ImageBox>(weak_ptr());
  load_ = loader_.load(
      url_, want,
      {.on_image = bind_weak(self, &ImageBox::show),
       .on_failure = bind_weak(self, [](ImageBox& box, ImageFailure) { box.fail(); })});
}

void ImageBox::set_mask_side(double side) {
  side = std::max(0.0, side);
  if (side == mask_side_) return;
  mask_side_ = side;
  // The bitmap is taken out first because it may be a child of the mask about to be removed;
  // attach() then puts the same node in its new place.
  std::unique_ptr<Node> bitmap = bitmap_ ? bitmap_->remove_from_parent() : nullptr;
  if (mask_) remove_child(mask_);
  mask_ = nullptr;
  if (bitmap) attach(std::move(bitmap));
}

void ImageBox::attach(std::unique_ptr<Node> bitmap) {
  Node* parent = this;
  if (mask_side_ > 0) {
    // A mask already there is reused, since clear_picture() takes only the bitmap out of it.
    if (!mask_) mask_ = emplace_child<SquareMask>(mask_side_);
    parent = mask_;
  }
  parent->add_child(std::move(bitmap));
}

const Bitmap* ImageBox::bitmap() const {
  return bitmap_;
}

std::optional<Rect> ImageBox::content_bounds() const {
  return Rect{0, 0, box_width_, box_height_};
}

bool ImageBox::hit_self(Point p) const {
  if (mask_side_ > 0) {
    // Only the centred square is hit, cut to the box: a mask side of 80 in a 100x60 box gives s =
    // 60 at (20, 0).
    const double s = std::min({mask_side_, box_width_, box_height_});
    return Rect{(box_width_ - s) / 2, (box_height_ - s) / 2, s, s}.contains(p);
  }
  return Rect{0, 0, box_width_, box_height_}.contains(p);
}

void ImageBox::show(DecodedImage image) {
  clear_picture();
  const PixelSize full = image.full_size;
  auto bitmap = make_bitmap(std::move(image));
  // Measured from the full source size, not the decoded pixels: 2000x1000 in a 100x100 box gives
  // min(0.05, 0.1) = 0.05, drawn as 100x50.
  const double scale = std::min(box_width_ / full.width, box_height_ / full.height);
  bitmap->set_scale(scale);
  // Centred on whole device pixels: a picture held at the size it is drawn then goes to the
  // screen as it is, not filtered again half a pixel over on every frame.
  const double device = loader_.render_scale();
  // Rounds in device pixels and converts back: a room of 25 gives 13 at render scale 1, but 12.5
  // at scale 2, where that is a whole pixel.
  const auto centred = [device](double room) { return std::round(room / 2 * device) / device; };
  bitmap->set_position(centred(box_width_ - full.width * scale),
                       centred(box_height_ - full.height * scale));
  bitmap->set_touchable(false);
  bitmap_ = bitmap.get();
  attach(std::move(bitmap));
  // Set before the signal, so that a listener already finds the new state and bitmap.
  state_ = State::kShown;
  arrived.emit();
}

void ImageBox::fail() {
  clear_picture();
  state_ = State::kFailed;
  failed.emit();
}

void ImageBox::clear_picture() {
  if (!bitmap_) return;
  // The returned owner is dropped at once, which destroys the bitmap, so the pointer has to be
  // reset.
  bitmap_->remove_from_parent();
  bitmap_ = nullptr;
}

}  // namespace kestrum
