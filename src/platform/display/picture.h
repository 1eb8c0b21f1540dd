#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/color.h"

namespace kestrum {

// A picture with alpha in memory (a Cairo image surface, premultiplied ARGB32 in native
// byte order). Move-only; clone() makes a deep copy.
class Picture {
 public:
  Picture() = default;
  // A width × height picture filled with `fill` at opacity `alpha` (0 = transparent).
  Picture(int width, int height, Rgb fill = 0x000000, double alpha = 0.0);
  // From straight (not premultiplied) RGBA bytes, `stride` bytes per row (0 = width × 4).
  static Picture from_rgba(int width, int height, const uint8_t* rgba, int stride = 0);
  ~Picture();
  Picture(Picture&& other) noexcept;
  Picture& operator=(Picture&& other) noexcept;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  Picture clone() const;
  bool empty() const { return surface_ == nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }

  void fill(Rgb color, double alpha = 1.0);
  // Straight RGBA of one pixel; transparent black outside the picture.
  Rgba pixel(int x, int y) const;
  void set_pixel(int x, int y, Rgba value);
  // All pixels as straight RGBA rows, width × 4 bytes each.
  std::vector<uint8_t> to_rgba() const;
  // All pixels as RGB rows (width × 3 bytes), composited over black where not opaque.
  std::vector<uint8_t> to_rgb() const;

  // Raw access for fast readers/writers: premultiplied native-endian ARGB32 rows.
  const uint8_t* data() const;
  uint8_t* mutable_data();
  int stride() const;
  // Call after writing through mutable_data() so Cairo drops cached copies.
  void mark_dirty();
  cairo_surface_t* surface() const { return surface_; }

  bool write_png(const std::string& path) const;

 private:
  cairo_surface_t* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// Copies the rectangle (sx, sy, w, h) of `src` to (dx, dy) in `dst`, pixels replaced (not
// blended); parts outside either picture are skipped.
void copy_pixels(const Picture& src, int sx, int sy, int w, int h, Picture& dst, int dx, int dy);

}  // namespace kestrum
