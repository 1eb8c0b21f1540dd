#pragma once
#include <cstdint>
#include <span>

namespace kestrum {

// The payload of a JPEG's first APP1 "Exif" segment (starting with "Exif\0\0"), found by
// walking the markers before the image data; empty when there is none or the walk breaks.
std::span<const uint8_t> find_exif_segment(std::span<const uint8_t> jpeg);

// The orientation (1 to 8) that tag 0x0112 of IFD0 gives in an Exif payload. A missing,
// broken or out-of-range value is 1: the picture is shown as stored.
int read_exif_orientation(std::span<const uint8_t> exif_payload);

// Both together, for a whole JPEG.
inline int jpeg_orientation(std::span<const uint8_t> jpeg) {
  return read_exif_orientation(find_exif_segment(jpeg));
}

}  // namespace kestrum
