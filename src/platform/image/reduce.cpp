/*
 * Shrinks decoded pictures by drawing them through Cairo into a new picture. fitted_to picks the
 * size and whether a copy is worth making; reduced does the drawing.
 */
#include "platform/image/reduce.h"

#include <cairo.h>

#include <algorithm>

namespace kestrum {

Picture reduced(const Picture& picture, PixelSize size) {
  Picture out(size.width, size.height);
  if (out.empty() || picture.empty()) return out;
  cairo_t* cr = cairo_create(out.surface());
  // The scale must be set before the source, because Cairo fixes the source to the transform in
  // force at that moment. From 400 to 100 pixels wide the factor is 0.25.
  cairo_scale(cr, static_cast<double>(size.width) / picture.width(),
              static_cast<double>(size.height) / picture.height());
  cairo_set_source_surface(cr, picture.surface(), 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  // Without padding, the filter would mix transparent pixels from outside the picture into its
  // edges.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out.surface());
  return out;
}

Picture fitted_to(Picture picture, PixelSize need) {
  // Each axis is capped on its own, so nothing is enlarged: 400x300 with a need of 500x200 becomes
  // 400x200.
  const PixelSize size{std::min(need.width, picture.width()),
                       std::min(need.height, picture.height())};
  if (size.empty() || (size.width == picture.width() && size.height == picture.height()))
    return picture;
  Picture out = reduced(picture, size);
  // Short of memory for the copy: the larger picture still shows right.
  return out.empty() ? std::move(picture) : std::move(out);
}

}  // namespace kestrum
