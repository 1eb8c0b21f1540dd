#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/image/decoded_image.h"

namespace kestrum {

// Decodes JPEG, PNG or WebP bytes (told apart by their signature) to an upright picture
// that covers `box`'s fit: a JPEG at the smallest scaling factor that does, a WebP through
// its own rescaler, a PNG whole and then reduced when it is more than twice that. Refuses
// what exceeds the limits of image_limits.h before taking pixel memory. Any thread.
DecodeResult decode_image(std::span<const uint8_t> bytes, DecodeBox box = DecodeBox::whole());

inline std::span<const uint8_t> byte_span(std::string_view bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace kestrum
