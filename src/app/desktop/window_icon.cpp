/*
 * Renders an SVG with librsvg into a square Cairo surface, converts the pixels to straight alpha
 * in an SDL surface and sets that as the window's icon. A failure at any of the checked steps
 * returns false before the window is touched.
 */
#include "app/desktop/window_icon.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

#include "platform/c_handles.h"

namespace kestrum {
namespace {

constexpr int kIconSize = 128;

struct SdlSurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

bool set_window_icon(SDL_Window* window, const std::filesystem::path& svg) {
  GError* error = nullptr;
  const GObjectRef<RsvgHandle> handle(rsvg_handle_new_from_file(svg.c_str(), &error));
  // Takes over the error, if there is one, so that it is freed on every return path.
  GErrorHandle open_error(error);
  if (handle == nullptr) return false;
  CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize));
  bool drawn = false;
  {
    const CairoContext cr(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, kIconSize, kIconSize};
    // GLib expects a null error on entry, and the earlier one is already owned by open_error.
    error = nullptr;
    drawn = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error);
    const GErrorHandle render_error(error);
  }
  if (!drawn) return false;
  cairo_surface_flush(surface.get());

  // Cairo's pixels are premultiplied; an SDL icon takes straight alpha.
  std::unique_ptr<SDL_Surface, SdlSurfaceDeleter> icon(
      SDL_CreateRGBSurfaceWithFormat(0, kIconSize, kIconSize, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!icon) return false;
  const unsigned char* src = cairo_image_surface_get_data(surface.get());
  const int src_stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < kIconSize; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(src + y * src_stride);
    auto* out =
        reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(icon->pixels) + y * icon->pitch);
    for (int x = 0; x < kIconSize; ++x) {
      const uint32_t p = in[x];
      const uint32_t a = p >> 24;
      // A fully transparent pixel has no colour to recover, and dividing by its alpha would be a
      // division by zero.
      if (a == 0) {
        out[x] = 0;
        continue;
      }
      // Undoes the premultiplication, with a / 2 added to round to nearest: c 64 at alpha 128
      // gives (16320 + 64) / 128 = 128.
      const auto straight = [a](uint32_t c) { return (c * 255 + a / 2) / a; };
      out[x] = a << 24 | straight((p >> 16) & 0xFF) << 16 | straight((p >> 8) & 0xFF) << 8 |
               straight(p & 0xFF);
    }
  }
  // SDL makes its own copy of the icon, so the surface can be freed on return.
  SDL_SetWindowIcon(window, icon.get());
  return true;
}

}  // namespace kestrum
