/*
 * Holds pixels in a Cairo ARGB32 surface, whose colour channels are scaled by alpha, and converts
 * to and from straight RGBA where callers pass or receive colours. The helpers at the top do that
 * arithmetic for single pixels, and the methods walk rows through the surface's own stride. Code
 * that touches the memory directly flushes Cairo's pending drawing first, and marks the surface
 * dirty after writing. A null surface_ goes with zero width and height and stands for an empty
 * picture, which the methods accept without failing.
 */
#include "platform/display/picture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace kestrum {

namespace {

// The stride is in bytes, so the offset is added before the cast to pixels. Widening y first keeps
// the product from overflowing an int on large surfaces.
uint32_t* row(cairo_surface_t* s, int y) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                     static_cast<std::ptrdiff_t>(y) *
                                         cairo_image_surface_get_stride(s));
}

// Adding a / 2 rounds to nearest. The caller must rule out a == 0, which would divide by zero, and
// a channel above a would give more than 255 and wrap in the cast.
uint8_t unpremultiply(uint32_t channel, uint32_t a) {
  return static_cast<uint8_t>((channel * 255 + a / 2) / a);
}

// The result never exceeds a, as Cairo's format requires: channel 255 at a = 128 gives (32640 +
// 127) / 255 = 128.
uint32_t premultiply(uint32_t channel, uint32_t a) {
  return (channel * a + 127) / 255;
}

// For 0x80402010, alpha is 128 and red is (64 * 255 + 64) / 128 = 128. With zero alpha the colour
// is already lost, so the result is all zeros.
Rgba straight(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 0) return {};
  return {unpremultiply((p >> 16) & 0xFF, a), unpremultiply((p >> 8) & 0xFF, a),
          unpremultiply(p & 0xFF, a), static_cast<uint8_t>(a)};
}

uint32_t packed(Rgba v) {
  const uint32_t a = v.a;
  return (a << 24) | (premultiply(v.r, a) << 16) | (premultiply(v.g, a) << 8) | premultiply(v.b, a);
}

}  // namespace

// A size that is not positive, or a surface Cairo cannot create, leaves the picture empty instead
// of throwing. Cairo returns an error surface rather than null, so it still has to be destroyed.
Picture::Picture(int width, int height, Rgb fill_color, double alpha) {
  if (width <= 0 || height <= 0) return;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return;
  }
  surface_ = s;
  width_ = width;
  height_ = height;
  // A new image surface is already transparent black.
  if (alpha > 0) fill(fill_color, alpha);
}

// The source advances by its own stride and the destination by Cairo's, so either may have padding
// after its rows. A null rgba yields a transparent picture of the requested size.
Picture Picture::from_rgba(int width, int height, const uint8_t* rgba, int stride) {
  Picture p(width, height);
  if (p.empty() || !rgba) return p;
  if (stride <= 0) stride = width * 4;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = rgba + static_cast<std::ptrdiff_t>(y) * stride;
    uint32_t* dst = row(p.surface_, y);
    for (int x = 0; x < width; ++x, src += 4) dst[x] = packed({src[0], src[1], src[2], src[3]});
  }
  p.mark_dirty();
  return p;
}

Picture::~Picture() {
  if (surface_) cairo_surface_destroy(surface_);
}

Picture::Picture(Picture&& o) noexcept
    : surface_(std::exchange(o.surface_, nullptr)),
      width_(std::exchange(o.width_, 0)),
      height_(std::exchange(o.height_, 0)) {}

// The old surface is released before the new one is taken over, and the self check keeps that from
// destroying the surface being moved.
Picture& Picture::operator=(Picture&& o) noexcept {
  if (this != &o) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = std::exchange(o.surface_, nullptr);
    width_ = std::exchange(o.width_, 0);
    height_ = std::exchange(o.height_, 0);
  }
  return *this;
}

Picture Picture::clone() const {
  Picture p(width_, height_);
  if (!p.empty()) copy_pixels(*this, 0, 0, width_, height_, p, 0, 0);
  return p;
}

void Picture::fill(Rgb color, double alpha) {
  if (!surface_) return;
  cairo_t* cr = cairo_create(surface_);
  // SOURCE replaces the pixels, alpha included. The default OVER would blend, so filling with
  // alpha 0 would change nothing.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, red_of(color), green_of(color), blue_of(color), alpha);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
}

Rgba Picture::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  cairo_surface_flush(surface_);
  return straight(row(surface_, y)[x]);
}

// Flushing first keeps pending drawing from landing on top of the new value later. One pixel is
// marked dirty, so the rest stays valid for Cairo.
void Picture::set_pixel(int x, int y, Rgba value) {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  cairo_surface_flush(surface_);
  row(surface_, y)[x] = packed(value);
  cairo_surface_mark_dirty_rectangle(surface_, x, y, 1, 1);
}

std::vector<uint8_t> Picture::to_rgba() const {
  std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
  if (!surface_) return out;
  cairo_surface_flush(surface_);
  uint8_t* o = out.data();
  for (int y = 0; y < height_; ++y) {
    const uint32_t* src = row(surface_, y);
    for (int x = 0; x < width_; ++x, o += 4) {
      const Rgba v = straight(src[x]);
      o[0] = v.r;
      o[1] = v.g;
      o[2] = v.b;
      o[3] = v.a;
    }
  }
  return out;
}

std::vector<uint8_t> Picture::to_rgb() const {
  std::vector<uint8_t> out(static_cast<size_t>(width_) * height_ * 3);
  if (!surface_) return out;
  cairo_surface_flush(surface_);
  uint8_t* o = out.data();
  for (int y = 0; y < height_; ++y) {
    const uint32_t* src = row(surface_, y);
    for (int x = 0; x < width_; ++x, o += 3) {
      // Premultiplied channels are the colour over black.
      o[0] = static_cast<uint8_t>(src[x] >> 16);
      o[1] = static_cast<uint8_t>(src[x] >> 8);
      o[2] = static_cast<uint8_t>(src[x]);
    }
  }
  return out;
}

const uint8_t* Picture::data() const {
  if (!surface_) return nullptr;
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

uint8_t* Picture::mutable_data() {
  if (!surface_) return nullptr;
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

int Picture::stride() const {
  return surface_ ? cairo_image_surface_get_stride(surface_) : 0;
}

void Picture::mark_dirty() {
  if (surface_) cairo_surface_mark_dirty(surface_);
}

bool Picture::write_png(const std::string& path) const {
  if (!surface_) return false;
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Both pictures hold premultiplied pixels, so whole rows can be moved as bytes without conversion
// or rounding loss.
void copy_pixels(const Picture& src, int sx, int sy, int w, int h, Picture& dst, int dx, int dy) {
  if (src.empty() || dst.empty() || w <= 0 || h <= 0) return;
  // Trim to the source, then to the destination, moving both corners together.
  auto trim = [&](int& s, int& d, int& len, int s_max, int d_max) {
    if (s < 0) {
      d -= s;
      len += s;
      s = 0;
    }
    if (d < 0) {
      s -= d;
      len += d;
      d = 0;
    }
    len = std::min({len, s_max - s, d_max - d});
  };
  // With sx = -3, dx = 2, w = 10 and a source 5 wide, the start moves to sx = 0, dx = 5 and w
  // drops to 7, then to 5 at the source's right edge. A rectangle wholly outside ends with a
  // length of zero or less.
  trim(sx, dx, w, src.width(), dst.width());
  trim(sy, dy, h, src.height(), dst.height());
  if (w <= 0 || h <= 0) return;
  const uint8_t* from = src.data();
  uint8_t* to = dst.mutable_data();
  const int fs = src.stride(), ts = dst.stride();
  for (int y = 0; y < h; ++y) {
    std::memmove(to + static_cast<std::ptrdiff_t>(dy + y) * ts + dx * 4,
                 from + static_cast<std::ptrdiff_t>(sy + y) * fs + sx * 4,
                 static_cast<size_t>(w) * 4);
  }
  cairo_surface_mark_dirty_rectangle(dst.surface(), dx, dy, w, h);
}

}  // namespace kestrum
