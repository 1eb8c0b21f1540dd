#include "platform/display/paint_util.h"

#include <algorithm>
#include <memory>
#include <numbers>

#include "platform/c_handles.h"

namespace kestrum {

void rounded_rect_path(cairo_t* cr, double x, double y, double w, double h, double radius) {
  // A box under a pixel (a border inset in a tiny box) has no room for corners at all.
  const double r = std::min(std::max(radius, 0.0), std::max(std::min(w, h) / 2, 0.0));
  if (r <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  constexpr double kQuarter = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kQuarter, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kQuarter);
  cairo_arc(cr, x + r, y + h - r, r, kQuarter, 2 * kQuarter);
  cairo_arc(cr, x + r, y + r, r, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

cairo_t* scratch_context() {
  struct Scratch {
    CairoSurface surface{cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)};
    CairoContext cr{cairo_create(surface.get())};
  };
  thread_local Scratch scratch;
  cairo_new_path(scratch.cr.get());
  cairo_identity_matrix(scratch.cr.get());
  return scratch.cr.get();
}

}  // namespace kestrum
