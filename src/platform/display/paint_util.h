#pragma once
#include <cairo.h>

#include "platform/display/color.h"

namespace kestrum {

inline void set_source(cairo_t* cr, Rgb color, double alpha) {
  cairo_set_source_rgba(cr, red_of(color), green_of(color), blue_of(color), alpha);
}

// A rectangle with corners of `radius` (clamped to half the shorter side).
void rounded_rect_path(cairo_t* cr, double x, double y, double w, double h, double radius);

// A scratch context for geometric questions (in_fill, in_stroke), one per thread.
cairo_t* scratch_context();

}  // namespace kestrum
