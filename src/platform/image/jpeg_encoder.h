#pragma once
#include <cstdint>
#include <vector>

namespace kestrum {

class Picture;

// Encodes a picture as a baseline JFIF JPEG: quality 50 (the example quantisation tables of
// the JPEG standard, unscaled), the standard Huffman tables, three components at full
// resolution (4:4:4). Pixels are taken as they are stored, so an opaque picture is encoded
// exactly; a translucent one as if over black. The same pixels always give the same bytes:
// nothing in the environment changes a setting. Empty for an empty picture or on failure.
std::vector<uint8_t> encode_jpeg(const Picture& picture);

// The same encoder over packed RGB rows (`stride` bytes each) at any quality from 1 to 100,
// for pictures that are kept rather than uploaded (a camera's still).
std::vector<uint8_t> encode_rgb_jpeg(const uint8_t* rgb, int width, int height, int stride,
                                     int quality);

}  // namespace kestrum
