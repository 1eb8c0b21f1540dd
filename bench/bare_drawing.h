#pragma once
// What the benchmarks share: a window-sized image surface, and the bare Cairo + Pango
// drawing their floors use to draw a screen from scratch with nothing kept.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <numbers>
#include <string>

#include "platform/display/color.h"
#include "platform/display/fonts.h"
#include "platform/display/scale_mode.h"

namespace kestrum::bench {

// The app's fall-back families (the programs' default), for the benchmarks' stages.
inline FontFallbacks app_fallbacks() {
  return {"Roboto", "DejaVu Sans"};
}
// The families the app's faces come to with them: bare Pango is given these directly.
inline constexpr const char* kAppFamilies = "Roboto,DejaVu Sans";

// Boxes a benchmark lays out on no stage measure with the app's fonts while it lives.
struct AppFontsOffStage {
  TextSetup setup{app_fallbacks()};
  OffStageText lent{setup};
};

// A 480 × 800 stage's window at `scale`, shown whole.
struct Window {
  explicit Window(double scale)
      : w(static_cast<int>(480 * scale)),
        h(static_cast<int>(800 * scale)),
        surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
        mapping(map_stage(ScaleMode::kShowAll, w, h)) {}
  ~Window() { cairo_surface_destroy(surface); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  int w, h;
  cairo_surface_t* surface;
  StageMapping mapping;
};

inline void set_source(cairo_t* cr, Rgb c) {
  cairo_set_source_rgb(cr, red_of(c), green_of(c), blue_of(c));
}

// One line of text with its top-left at (x, y), or its top-right with `right`.
inline void text(cairo_t* cr, const std::string& s, double size, Rgb color, bool bold, double x,
                 double y, bool right = false) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, kAppFamilies);
  pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  pango_layout_set_text(layout, s.c_str(), -1);
  if (right) {
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    x -= w;
  }
  set_source(cr, color);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

inline void round_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
  cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 1.5 * std::numbers::pi);
  cairo_close_path(cr);
}

}  // namespace kestrum::bench
