/*
 * Supplies the picture for the gesture playground: a file read under a size cap and decoded, or a
 * drawn pattern if there is no path or either step fails, with the reason on stderr for a failure.
 */
#include "playground_photo.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/capture/file_bytes.h"
#include "platform/image/image_decoder.h"
#include "platform/image/image_limits.h"

namespace kestrum {

namespace {

// Marked in its top-left corner, so turns and mirror errors show.
Picture drawn_photo() {
  constexpr int kW = 640, kH = 480;
  Picture p(kW, kH, 0x000000, 1.0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The wave stays within -1 to 1, so red runs from 10 to 170; green ends at 179 and blue at
      // 199, and no cast wraps.
      const double wave = std::sin(x * 0.03) * std::cos(y * 0.04);
      p.set_pixel(x, y,
                  {static_cast<uint8_t>(90 + 80 * wave), static_cast<uint8_t>(60 + y / 4),
                   static_cast<uint8_t>(120 + x / 8), 255});
    }
  // Painted last, since the pattern covers the whole picture.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) p.set_pixel(x, y, {0x2E, 0xC4, 0xB6, 255});
  return p;
}

}  // namespace

Picture load_playground_photo(const char* path) {
  if (path == nullptr) return drawn_photo();
  auto bytes = read_file_bytes(path, image_limits::kMaxEncodedBytes);
  if (!bytes) {
    std::fprintf(stderr, "gesture_playground: cannot read %s; drawing a photo instead\n", path);
    return drawn_photo();
  }
  DecodeResult result = decode_image(*bytes, DecodeBox{960, 1600});
  if (!result.ok()) {
    std::fprintf(stderr, "gesture_playground: %s is no picture (%s)\n", path,
                 std::string(to_string(result.error())).c_str());
    return drawn_photo();
  }
  return std::move(std::move(result).take().picture);
}

}  // namespace kestrum
