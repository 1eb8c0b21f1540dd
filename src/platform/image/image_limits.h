#pragma once
#include <cstddef>
#include <cstdint>

namespace kestrum::image_limits {

// What the app accepts as a picture. A phone photo is a few megabytes and 12 to 50
// megapixels; anything past these is refused from its header, before pixel memory is taken.
inline constexpr size_t kMaxEncodedBytes = size_t{32} << 20;
inline constexpr int kMaxSide = 16384;
inline constexpr int64_t kMaxPixels = 100'000'000;

// Whether a picture of this size may be decoded at all.
constexpr bool size_allowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

}  // namespace kestrum::image_limits
