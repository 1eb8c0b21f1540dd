#pragma once
// The three readers behind decode_image(); each is handed bytes whose signature is its own.
#include <cstdint>
#include <span>

#include "platform/image/decoded_image.h"

namespace kestrum::codecs {

DecodeResult decode_jpeg(std::span<const uint8_t> bytes, DecodeBox box);
DecodeResult decode_png(std::span<const uint8_t> bytes, DecodeBox box);
DecodeResult decode_webp(std::span<const uint8_t> bytes, DecodeBox box);

// The decoders write Cairo's ARGB32, which is B, G, R, A in memory on a little-endian host.
inline constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

}  // namespace kestrum::codecs
