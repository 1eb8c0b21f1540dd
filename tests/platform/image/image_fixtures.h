#pragma once
// Small pictures made at run time for the image tests, the fuzzer's seeds and the benchmarks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/color.h"
#include "platform/display/picture.h"

namespace kestrum::image_fixtures {

// Straight RGBA pixels, row by row.
struct Rgba8 {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width × height × 4

  Rgba8(int w, int h, Rgba fill = {128, 128, 128, 255});
  void fill_rect(int x, int y, int w, int h, Rgba colour);
  Rgba at(int x, int y) const;
};

enum class Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

// A grey picture with two coloured corner squares of side `mark`, to tell turns and mirrors
// apart.
Rgba8 marked(int w, int h, Corner red, Corner green, int mark);

struct JpegOptions {
  int quality = 92;
  bool progressive = false;
  bool grey = false;
  bool subsample_420 = false;
};
std::string encode_jpeg(const Rgba8& image, JpegOptions options = {});

// An APP1 Exif payload ("Exif\0\0" + TIFF) whose IFD0 holds only an orientation.
std::string exif_payload(int orientation, bool big_endian = false);
// The JPEG with an APP1 segment holding `payload` right after its start marker.
std::string with_app1(const std::string& jpeg, const std::string& payload);
// The JPEG's frame header rewritten to claim another size (the data stay as they were).
std::string with_jpeg_size(const std::string& jpeg, int width, int height);

enum class PngKind { kRgba8, kRgb8, kPalette, kGrey8, kGreyAlpha8, kRgb16 };
// The image as a PNG of that kind (palette: its colours, at most 256; grey: its red channel).
std::string encode_png(const Rgba8& image, PngKind kind);
// The PNG's header rewritten to claim another size, with its checksum made right.
std::string with_png_size(const std::string& png, int width, int height);

std::string encode_webp(const Rgba8& image, bool lossless = true);

// A photo as a camera takes it: soft gradients and shapes, fine texture and sensor noise.
Rgba8 photo_like(int w, int h, uint32_t seed = 1);

}  // namespace kestrum::image_fixtures
