/*
 * Stretches a picture over a box in the node's own units and paints it through cairo. Painting,
 * hit testing and the opaque area share display_width() and display_height(), which fall back to
 * the picture's size at 0. Whether the pixels are solid is worked out on demand and remembered
 * until set_picture() or pixels_changed() resets it.
 */
#include "platform/display/bitmap.h"
#include "platform/display/assign.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/display/paint_context.h"

namespace kestrum {

Bitmap::Bitmap(Picture picture) : picture_(std::move(picture)) {}

void Bitmap::set_picture(Picture picture) {
  picture_ = std::move(picture);
  opaque_ = -1;
  invalidate();
}

void Bitmap::set_pixels(int width, int height, const uint8_t* rgba, int stride) {
  set_picture(Picture::from_rgba(width, height, rgba, stride));
}

void Bitmap::pixels_changed() {
  picture_.mark_dirty();
  // Without this reset, opaque_box() could go on reporting a solid picture after an edit had made
  // some pixels transparent.
  opaque_ = -1;
  invalidate();
}

void Bitmap::set_smoothing(bool v) {
  if (assign(smoothing_, v)) invalidate();
}

void Bitmap::set_smoothing_quality(SmoothingQuality quality) {
  // Unsmoothed pixels look the same either way.
  if (assign(quality_, quality) && smoothing_) invalidate();
}

double Bitmap::display_width() const {
  return display_width_ > 0 ? display_width_ : picture_.width();
}

double Bitmap::display_height() const {
  return display_height_ > 0 ? display_height_ : picture_.height();
}

void Bitmap::set_display_size(double width, double height) {
  const bool changed = assign(display_width_, std::max(0.0, width));
  // The height is assigned first in the condition so that it is stored even when the width has
  // already changed. Negative sizes were raised to 0, which selects the picture's own size.
  if (assign(display_height_, std::max(0.0, height)) || changed) invalidate();
}

std::optional<Rect> Bitmap::content_bounds() const {
  if (picture_.empty()) return std::nullopt;
  return Rect{0, 0, display_width(), display_height()};
}

bool Bitmap::hit_self(Point p) const {
  auto box = content_bounds();
  return box && box->contains(p);
}

// Resampling a large picture every frame costs far more than copying it once resampled.
bool Bitmap::worth_caching(const Matrix& device) const {
  if (picture_.empty()) return false;
  // A picture 1000 pixels wide, shown 500 wide under a device scale of 2, gives 2 * 500 / 1000 =
  // 1: it is copied pixel for pixel and gains nothing from a cache.
  const double sx = device.a * display_width() / picture_.width();
  const double sy = device.d * display_height() / picture_.height();
  const bool resampled = std::abs(sx - 1) > 1e-9 || std::abs(sy - 1) > 1e-9;
  // The threshold is 4096 pixels; the product is taken in long long because two int sides could
  // overflow.
  return resampled && static_cast<long long>(picture_.width()) * picture_.height() >= 64 * 64;
}

std::optional<Rect> Bitmap::opaque_box() const {
  if (picture_.empty()) return std::nullopt;
  if (opaque_ < 0) {
    opaque_ = 1;
    const uint8_t* data = picture_.data();
    for (int y = 0; y < picture_.height() && opaque_; ++y) {
      // The top byte of each 32-bit pixel is read as alpha. The first one below 255 settles the
      // answer: the break leaves the row and the cleared flag ends the outer loop.
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) *
                                                                     picture_.stride());
      for (int x = 0; x < picture_.width(); ++x)
        if ((row[x] >> 24) != 0xFF) {
          opaque_ = 0;
          break;
        }
    }
  }
  return opaque_ ? content_bounds() : std::nullopt;
}

cairo_filter_t Bitmap::filter() const {
  if (!smoothing_) return CAIRO_FILTER_NEAREST;
  return quality_ == SmoothingQuality::kFast ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD;
}

void Bitmap::paint(PaintContext& ctx) const {
  if (picture_.empty()) return;
  cairo_t* cr = ctx.cr;
  // Saved and restored rather than reset, so the clips of the nodes above stay as they were.
  cairo_save(cr);
  // From here on the units are picture pixels, which is why the rectangle below uses the picture's
  // size and not the display size.
  cairo_scale(cr, display_width() / picture_.width(), display_height() / picture_.height());
  cairo_set_source_surface(cr, picture_.surface(), 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, filter());
  // Pad the edge so a scaled picture keeps crisp borders instead of fading into its frame.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, picture_.width(), picture_.height());
  // A padded source has no outer edge, so this clip is what keeps the paint inside the box.
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, ctx.alpha);
  cairo_restore(cr);
}

}  // namespace kestrum
