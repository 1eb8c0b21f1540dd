#include "platform/image/orientation.h"

#include <cstddef>

#include "platform/image/decode_size.h"

namespace kestrum {

namespace {

const uint32_t* row_of(const uint8_t* data, int stride, int y) {
  return reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
}

}  // namespace

Picture upright(Picture stored, int orientation) {
  if (stored.empty() || orientation < 2 || orientation > 8) return stored;
  const int w = stored.width(), h = stored.height();
  const PixelSize out_size = oriented_size({w, h}, orientation);
  Picture out(out_size.width, out_size.height);
  if (out.empty()) return stored;
  const uint8_t* src = stored.data();
  const int src_stride = stored.stride();
  uint8_t* dst = out.mutable_data();
  const int dst_stride = out.stride();
  // For each upright pixel (x, y), the stored pixel it comes from:
  // sx = xx·x + xy·y + x0, sy = yx·x + yy·y + y0.
  struct Map {
    int xx, xy, x0, yx, yy, y0;
  };
  const Map maps[] = {
      {-1, 0, w - 1, 0, 1, 0},       // 2: mirrored left to right
      {-1, 0, w - 1, 0, -1, h - 1},  // 3: half turn
      {1, 0, 0, 0, -1, h - 1},       // 4: mirrored top to bottom
      {0, 1, 0, 1, 0, 0},            // 5: transposed
      {0, 1, 0, -1, 0, h - 1},       // 6: quarter turn clockwise
      {0, -1, w - 1, -1, 0, h - 1},  // 7: transversed
      {0, -1, w - 1, 1, 0, 0},       // 8: quarter turn anticlockwise
  };
  const Map& m = maps[orientation - 2];
  for (int y = 0; y < out_size.height; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dst_stride);
    for (int x = 0; x < out_size.width; ++x) {
      const int sx = m.xx * x + m.xy * y + m.x0, sy = m.yx * x + m.yy * y + m.y0;
      line[x] = row_of(src, src_stride, sy)[sx];
    }
  }
  out.mark_dirty();
  return out;
}

}  // namespace kestrum
