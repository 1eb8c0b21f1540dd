// Writes starting inputs for a fuzz target into a folder: `fuzz_seeds TARGET DIR`. Targets
// without seeds start from nothing.
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "image_fixtures.h"

namespace {

using namespace kestrum::image_fixtures;
using Seeds = std::vector<std::pair<std::string, std::string>>;

// The plain JPEG is encoded once and reused, so the turned variants differ from it just by the
// inserted APP1 segment.
Seeds image_seeds() {
  const Rgba8 small = marked(24, 16, Corner::kTopLeft, Corner::kBottomRight, 4);
  const std::string jpeg = encode_jpeg(small);
  return {
      {"baseline.jpg", jpeg},
      {"progressive.jpg", encode_jpeg(small, {.progressive = true})},
      {"grey.jpg", encode_jpeg(small, {.grey = true})},
      {"turned.jpg", with_app1(jpeg, exif_payload(6))},
      {"turned_be.jpg", with_app1(jpeg, exif_payload(8, true))},
      {"rgba.png", encode_png(small, PngKind::kRgba8)},
      {"palette.png", encode_png(small, PngKind::kPalette)},
      {"grey16.png", encode_png(small, PngKind::kRgb16)},
      {"lossless.webp", encode_webp(small)},
      {"lossy.webp", encode_webp(small, false)},
  };
}

Seeds exif_seeds() {
  Seeds out;
  // Covers each valid orientation, giving le1 to le8.
  for (int o = 1; o <= 8; ++o) out.push_back({"le" + std::to_string(o), exif_payload(o)});
  out.push_back({"be6", exif_payload(6, true)});
  // The orientation target reads the same bytes both as a bare Exif block and as a JPEG; this seed
  // gives the JPEG walk a real segment to find.
  out.push_back({"in_jpeg", with_app1(encode_jpeg(Rgba8(8, 8)), exif_payload(3))});
  return out;
}

// Holds functions rather than finished seeds, so only the requested target's pictures are encoded.
const std::map<std::string, std::function<Seeds()>> kSeeds = {
    {"image_decode", image_seeds},
    {"exif_orientation", exif_seeds},
    {"jpeg_check", image_seeds},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds TARGET DIR\n");
    return 2;
  }
  auto it = kSeeds.find(argv[1]);
  // An unknown target is a success that writes nothing, so a caller can ask for any target without
  // knowing which have seeds.
  if (it == kSeeds.end()) return 0;
  for (const auto& [name, bytes] : it->second()) {
    std::ofstream out(std::string(argv[2]) + "/" + name, std::ios::binary);
    out << bytes;
    // A folder that doesn't exist leaves the stream failed, which ends the run here with status 1.
    if (!out) return 1;
  }
  return 0;
}
