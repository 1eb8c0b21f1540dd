#include "platform/display/paint_util.h"

#include <algorithm>
#include <memory>
#include <numbers>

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
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    ~Scratch() {
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
  };
  thread_local Scratch scratch;
  cairo_new_path(scratch.cr);
  cairo_identity_matrix(scratch.cr);
  return scratch.cr;
}

}  // namespace kestrum
