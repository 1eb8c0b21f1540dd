/*
 * Hands encoded bytes to the JPEG, PNG or WebP reader chosen by their signature, and turns the
 * rest away with an error.
 */
#include "platform/image/image_decoder.h"

#include "platform/image/codecs.h"
#include "platform/image/image_format.h"
#include "platform/image/image_limits.h"

namespace kestrum {

std::string_view to_string(DecodeError error) {
  switch (error) {
    case DecodeError::kNotImage:
      return "not an image";
    case DecodeError::kTooLarge:
      return "too large";
    case DecodeError::kCorrupt:
      return "corrupt";
  }
  return "corrupt";
}

DecodeResult decode_image(std::span<const uint8_t> bytes, DecodeBox box) {
  // Tested before the signature, so oversized input is reported as too large even when it is no
  // image. The error converts implicitly to a DecodeResult.
  if (bytes.size() > image_limits::kMaxEncodedBytes) return DecodeError::kTooLarge;
  switch (sniff_image_format(bytes)) {
    case ImageFormat::kJpeg:
      return codecs::decode_jpeg(bytes, box);
    case ImageFormat::kPng:
      return codecs::decode_png(bytes, box);
    case ImageFormat::kWebp:
      return codecs::decode_webp(bytes, box);
    case ImageFormat::kUnknown:
      break;
  }
  return DecodeError::kNotImage;
}

}  // namespace kestrum
