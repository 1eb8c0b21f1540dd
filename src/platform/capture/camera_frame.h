#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/picture.h"

namespace kestrum {

// One frame as the capture device handed it over.
struct CameraFrame {
  enum class Format { kMotionJpeg, kRgb24 };
  Format format = Format::kRgb24;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row (RGB only)
  std::vector<uint8_t> bytes;
};

// The still a frame gives: JPEG bytes, or why there is none.
struct StillResult {
  std::vector<uint8_t> jpeg;
  std::string error;
  bool ok() const { return !jpeg.empty(); }
};

// The text a device that sends frames that cannot be read is answered with.
inline constexpr const char* kUnreadableFrame = "The camera sent a picture that cannot be read.";

// A motion-JPEG frame is handed on as it is (frames often lack Huffman tables, which the
// decoder supplies); it must decode. An RGB frame is encoded at quality 95.
StillResult still_from_frame(const CameraFrame& frame);

// The frame fitted into `width` × `height` pixels for the viewfinder; none when it cannot
// be read.
std::optional<Picture> preview_from_frame(const CameraFrame& frame, int width, int height);

}  // namespace kestrum
