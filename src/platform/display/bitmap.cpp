#include "platform/display/bitmap.h"

#include "platform/display/paint_context.h"

namespace kestrum {

Bitmap::Bitmap(Picture picture) : picture_(std::move(picture)) {}

void Bitmap::set_picture(Picture picture) {
  picture_ = std::move(picture);
  invalidate();
}

void Bitmap::set_pixels(int width, int height, const uint8_t* rgba, int stride) {
  set_picture(Picture::from_rgba(width, height, rgba, stride));
}

void Bitmap::pixels_changed() {
  picture_.mark_dirty();
  invalidate();
}

void Bitmap::set_smoothing(bool v) {
  if (smoothing_ == v) return;
  smoothing_ = v;
  invalidate();
}

std::optional<Rect> Bitmap::content_bounds() const {
  if (picture_.empty()) return std::nullopt;
  return Rect{0, 0, static_cast<double>(picture_.width()), static_cast<double>(picture_.height())};
}

bool Bitmap::hit_self(Point p) const {
  auto box = content_bounds();
  return box && box->contains(p);
}

void Bitmap::paint(PaintContext& ctx) const {
  if (picture_.empty()) return;
  cairo_t* cr = ctx.cr;
  cairo_set_source_surface(cr, picture_.surface(), 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, smoothing_ ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // Pad the edge so a scaled picture keeps crisp borders instead of fading into its frame.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, picture_.width(), picture_.height());
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, ctx.alpha);
  cairo_reset_clip(cr);
}

}  // namespace kestrum
