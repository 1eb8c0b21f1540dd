#pragma once
#include <cstdint>

namespace kestrum {

// Colours are 24-bit RGB written 0xRRGGBB; opacity travels separately.
using Rgb = uint32_t;

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

constexpr double red_of(Rgb c) {
  return ((c >> 16) & 0xFF) / 255.0;
}
constexpr double green_of(Rgb c) {
  return ((c >> 8) & 0xFF) / 255.0;
}
constexpr double blue_of(Rgb c) {
  return (c & 0xFF) / 255.0;
}

// The dark theme every screen uses.
namespace theme {
constexpr Rgb kBackground = 0x12151C;
constexpr Rgb kSurface = 0x1C212B;
constexpr Rgb kLightGrey = 0xF0F0F0;
constexpr Rgb kMidGrey = 0xA0A6B0;
constexpr Rgb kGrey = 0x8A909C;
constexpr Rgb kDarkGrey = 0x666666;
constexpr Rgb kAccent = 0x2EC4B6;
constexpr Rgb kWarning = 0xFF6B6B;
constexpr double kButtonRadius = 12;
constexpr double kMinTouchTarget = 44;
}  // namespace theme

}  // namespace kestrum
