#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/image/decoded_image.h"

namespace kestrum {

// Decodes JPEG, PNG or WebP bytes (told apart by their signature) to an upright picture of
// `box`'s fit (or the source's own size when that is smaller): a JPEG at the smallest scaling
// factor that covers the fit, then reduced to it; a WebP through its own rescaler; a PNG
// whole, then reduced. Refuses what exceeds the limits of image_limits.h before taking pixel
// memory. Any thread.
DecodeResult decode_image(std::span<const uint8_t> bytes, DecodeBox box = DecodeBox::whole());

inline std::span<const uint8_t> byte_span(std::string_view bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace kestrum
