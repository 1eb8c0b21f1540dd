#include "platform/image/reduce.h"

#include <cairo.h>

namespace kestrum {

Picture reduced(const Picture& picture, PixelSize size) {
  Picture out(size.width, size.height);
  if (out.empty() || picture.empty()) return out;
  cairo_t* cr = cairo_create(out.surface());
  cairo_scale(cr, static_cast<double>(size.width) / picture.width(),
              static_cast<double>(size.height) / picture.height());
  cairo_set_source_surface(cr, picture.surface(), 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out.surface());
  return out;
}

}  // namespace kestrum
