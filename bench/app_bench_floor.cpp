// The floor for the driver's cold start: a program that only makes a Cairo surface and a
// Pango layout (fonts loaded, one text laid out and drawn), then says it is ready.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>

int main() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 480, 800);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Roboto 20");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "Kestrum", -1);
  pango_cairo_show_layout(cr, layout);
  cairo_surface_flush(surface);
  std::printf("ready\n");
  std::fflush(stdout);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return 0;
}
