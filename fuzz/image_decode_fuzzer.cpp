// Any bytes through the picture decoders: the signature sniff, the three codecs, the EXIF
// walk, orientation and reduction. Decoding must refuse or succeed, never crash or leak.
#include <cstddef>
#include <cstdint>

#include "platform/image/image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  // A small box reads JPEG and WebP scaled; the whole picture takes the other road.
  for (const kestrum::DecodeBox box : {kestrum::DecodeBox{64, 48}, kestrum::DecodeBox{2, 300}}) {
    kestrum::DecodeResult result = kestrum::decode_image(bytes, box);
    if (result.ok() && result.image().picture.empty()) __builtin_trap();
  }
  return 0;
}
