#pragma once
// The floors of the upload's crop and encode: bare Cairo painting the square of a snapshot
// onto white, and bare TurboJPEG with the encoder's settings (baseline, quality 50, 4:4:4,
// standard tables), both on the pixels the app's own steps get.
#include <cairo.h>
#include <stdlib.h>
#include <turbojpeg.h>

#include <cstddef>

#include "platform/display/picture.h"

namespace kestrum::bench {

// The floor must not pick up switches from the environment.
inline void clear_turbojpeg_switches() {
  for (const char* name : {"TJ_OPTIMIZE", "TJ_PROGRESSIVE", "TJ_ARITHMETIC", "TJ_RESTART"})
    ::unsetenv(name);
}

// The `size` × `size` square at (x, y) of `snapshot`, painted onto a fresh white surface;
// the first byte, so the work cannot be left out.
inline unsigned bare_cairo_copy(const Picture& snapshot, int x, int y, int size) {
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, snapshot.surface(), -x, -y);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  const unsigned first = cairo_image_surface_get_data(target)[0];
  cairo_surface_destroy(target);
  return first;
}

// `picture` compressed by TurboJPEG as the app's encoder does; the size of the result.
inline size_t bare_turbojpeg_encode(tjhandle tj, const Picture& picture) {
  unsigned char* out = nullptr;
  unsigned long size = 0;  // NOLINT(google-runtime-int): TurboJPEG's type
  tjCompress2(tj, picture.data(), picture.width(), picture.stride(), picture.height(), TJPF_BGRX,
              &out, &size, TJSAMP_444, 50, 0);
  tjFree(out);
  return size;
}

}  // namespace kestrum::bench
