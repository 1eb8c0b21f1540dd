/*
 * Integer size arithmetic for decoding at a reduced scale: it turns a stored size upright, fits it
 * into a box and picks the decoder factor with the fewest pixels that still cover the fit.
 */
#include "platform/image/decode_size.h"

#include <algorithm>
#include <cmath>

namespace kestrum {

bool orientation_swaps_axes(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

PixelSize oriented_size(PixelSize stored, int orientation) {
  return orientation_swaps_axes(orientation) ? PixelSize{stored.height, stored.width} : stored;
}

PixelSize needed_size(PixelSize source, DecodeBox box) {
  if (source.empty() || box.width <= 0 || box.height <= 0) return source;
  // The smaller ratio keeps both sides inside the box: 4000x3000 into 1000x1000 gives min(0.25,
  // 0.333) = 0.25, so 1000x750.
  const double scale = std::min(static_cast<double>(box.width) / source.width,
                                static_cast<double>(box.height) / source.height);
  if (scale >= 1) return source;
  // A hair of slack so that a fit that is exact in real numbers does not round up a pixel.
  auto up = [scale](int side) {
    return std::max(1, static_cast<int>(std::ceil(side * scale - 1e-6)));
  };
  return {std::min(source.width, up(source.width)), std::min(source.height, up(source.height))};
}

int scaled_dimension(int dimension, ScaleFactor factor) {
  // Adding denom - 1 before the division rounds up: 1001 at 1/8 is (1001 + 7) / 8 = 126. The
  // product is taken in 64 bits so that it cannot overflow an int.
  return static_cast<int>((static_cast<long long>(dimension) * factor.num + factor.denom - 1) /
                          factor.denom);
}

ScaleFactor smallest_covering_factor(PixelSize source, PixelSize need,
                                     std::span<const ScaleFactor> factors) {
  // A factor must give a strictly smaller area to replace the best so far, so ties keep the
  // earlier one.
  ScaleFactor best{1, 1};
  long long best_area = static_cast<long long>(source.width) * source.height;
  for (const ScaleFactor f : factors) {
    if (f.num <= 0 || f.denom <= 0 || f.num > f.denom) continue;
    const PixelSize scaled{scaled_dimension(source.width, f), scaled_dimension(source.height, f)};
    const long long area = static_cast<long long>(scaled.width) * scaled.height;
    if (covers(scaled, need) && area < best_area) {
      best = f;
      best_area = area;
    }
  }
  return best;
}

}  // namespace kestrum
