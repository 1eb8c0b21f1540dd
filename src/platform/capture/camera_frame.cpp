/*
 * Turns a captured frame into a JPEG still or a small viewfinder picture. Motion-JPEG goes through
 * the image decoder in both cases, while RGB is read directly and must first pass the size check.
 */
#include "platform/capture/camera_frame.h"

#include <algorithm>

#include "platform/image/image_decoder.h"
#include "platform/image/jpeg_encoder.h"

namespace kestrum {

namespace {

constexpr int kStillQuality = 95;

// Guards the raw pointer reads below: 640 × 480 with a stride of 1920 needs at least 921600 bytes.
// The product is taken in size_t so that it is not computed in int.
bool rgb_frame_complete(const CameraFrame& f) {
  return f.width > 0 && f.height > 0 && f.stride >= f.width * 3 &&
         f.bytes.size() >= static_cast<size_t>(f.stride) * static_cast<size_t>(f.height);
}

}  // namespace

StillResult still_from_frame(const CameraFrame& frame) {
  StillResult out;
  if (frame.format == CameraFrame::Format::kMotionJpeg) {
    // A small decode proves the frame whole; the bytes themselves go on untouched.
    if (decode_image(frame.bytes, DecodeBox{64, 64}).ok()) {
      out.jpeg = frame.bytes;
    } else {
      out.error = kUnreadableFrame;
    }
    return out;
  }
  if (!rgb_frame_complete(frame)) {
    out.error = kUnreadableFrame;
    return out;
  }
  out.jpeg =
      encode_rgb_jpeg(frame.bytes.data(), frame.width, frame.height, frame.stride, kStillQuality);
  // An empty result from the encoder counts as failure, so a still without bytes carries an error
  // text.
  if (out.jpeg.empty()) out.error = kUnreadableFrame;
  return out;
}

std::optional<Picture> preview_from_frame(const CameraFrame& frame, int width, int height) {
  if (frame.format == CameraFrame::Format::kMotionJpeg) {
    DecodeResult decoded = decode_image(frame.bytes, DecodeBox{width, height});
    if (!decoded.ok()) return std::nullopt;
    return std::move(std::move(decoded).take().picture);
  }
  if (!rgb_frame_complete(frame)) return std::nullopt;
  // Nearest pixels at a whole-number step: the viewfinder is small and refreshed often.
  const int step = std::max({1, (frame.width + width - 1) / std::max(width, 1),
                             (frame.height + height - 1) / std::max(height, 1)});
  // The step is rounded up on the tighter axis so the result fits the box: 1280 × 720 into 480 ×
  // 480 gives steps 3 and 2, so 3 is used and the preview is 426 × 240.
  const int w = frame.width / step;
  const int h = frame.height / step;
  // A very narrow frame can have fewer pixels on one side than the step, which leaves nothing to
  // draw.
  if (w <= 0 || h <= 0) return std::nullopt;
  Picture p(w, h, 0x000000, 1.0);
  uint8_t* dst = p.mutable_data();
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = frame.bytes.data() + static_cast<size_t>(y * step) * frame.stride;
    auto* row = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * p.stride());
    for (int x = 0; x < w; ++x) {
      const uint8_t* px = src + static_cast<size_t>(x * step) * 3;
      // Packs R, G and B below a full alpha byte, so each pixel is opaque.
      row[x] = 0xFF000000u | (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
    }
  }
  p.mark_dirty();
  return p;
}

}  // namespace kestrum
