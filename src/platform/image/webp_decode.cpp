/*
 * Decodes a WebP directly into a picture of the size the box needs. The header gives the full
 * size, which is checked and then turned into the output size before the pixels are allocated and
 * handed to the decoder as its output buffer.
 */
#include <webp/decode.h>

#include <cstddef>

#include "platform/image/codecs.h"
#include "platform/image/decode_size.h"
#include "platform/image/image_limits.h"

namespace kestrum::codecs {

DecodeResult decode_webp(std::span<const uint8_t> bytes, DecodeBox box) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return DecodeError::kCorrupt;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
    return DecodeError::kCorrupt;
  const PixelSize full{config.input.width, config.input.height};
  if (!image_limits::size_allowed(full.width, full.height)) return DecodeError::kTooLarge;

  // The decoder's own rescaler reads straight to the size asked for.
  const PixelSize out = needed_size(full, box);
  if (out != full) {
    config.options.use_scaling = 1;
    config.options.scaled_width = out.width;
    config.options.scaled_height = out.height;
  }
  Picture picture(out.width, out.height);
  if (picture.empty()) return DecodeError::kTooLarge;
  config.output.colorspace = kLittleEndian ? MODE_bgrA : MODE_Argb;  // premultiplied
  // The decoder writes into the picture's own memory, so the picture must outlive the decode and
  // no copy follows.
  config.output.is_external_memory = 1;
  config.output.width = out.width;
  config.output.height = out.height;
  config.output.u.RGBA.rgba = picture.mutable_data();
  config.output.u.RGBA.stride = picture.stride();
  // Bounds what the decoder may write: a stride of 400 and 50 rows give 20000 bytes.
  config.output.u.RGBA.size = static_cast<size_t>(picture.stride()) * out.height;
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  // Frees only memory the decoder itself allocated; the picture keeps its pixels.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return DecodeError::kCorrupt;
  picture.mark_dirty();
  return DecodedImage{std::move(picture), full};
}

}  // namespace kestrum::codecs
