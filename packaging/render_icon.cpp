// Build tool: renders the app icon's SVG into a square PNG of the given size, for the
// icon theme's fixed-size folders.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_icon SVG SIZE PNG\n");
    return 2;
  }
  // atoi gives 0 for text without a leading number, so the range check below refuses it too.
  const int size = std::atoi(argv[2]);
  if (size <= 0 || size > 1024) {
    std::fprintf(stderr, "render_icon: bad size %s\n", argv[2]);
    return 2;
  }
  GError* error = nullptr;
  RsvgHandle* svg = rsvg_handle_new_from_file(argv[1], &error);
  if (svg == nullptr) {
    std::fprintf(stderr, "render_icon: %s\n", error ? error->message : "cannot read the SVG");
    return 1;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  // The SVG is scaled to fit this square with its proportions kept; the rest of the new surface
  // stays transparent.
  const RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
  const bool drawn = rsvg_handle_render_document(svg, cr, &viewport, &error);
  cairo_destroy(cr);
  // The && keeps a failed drawing from being written out as a PNG. The surface outlives the
  // context destroyed above, as it holds its own reference.
  const bool written = drawn && cairo_surface_write_to_png(surface, argv[3]) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  g_object_unref(svg);
  if (!written) std::fprintf(stderr, "render_icon: cannot render %s into %s\n", argv[1], argv[3]);
  return written ? 0 : 1;
}
