#pragma once
#include <optional>
#include <string_view>

#include "platform/display/geometry.h"
#include "platform/display/picture.h"

namespace kestrum {

// A picture as decoded for showing: its pixels (upright, possibly at a reduced scale) and
// the size of the whole source after orientation, which every display scale is based on.
struct DecodedImage {
  Picture picture;
  PixelSize full_size;
};

enum class DecodeError {
  kNotImage,  // no signature of a format the app reads
  kTooLarge,  // the bytes or the size in the header exceed the limits
  kCorrupt,   // the format is known but the data are broken or cut short
};

std::string_view to_string(DecodeError error);

// Either a picture or why there is none.
class DecodeResult {
 public:
  DecodeResult(DecodedImage image) : image_(std::move(image)) {}  // NOLINT: implicit on purpose
  DecodeResult(DecodeError error) : error_(error) {}              // NOLINT: implicit on purpose

  bool ok() const { return image_.has_value(); }
  DecodeError error() const { return error_; }
  DecodedImage& image() { return *image_; }
  const DecodedImage& image() const { return *image_; }
  DecodedImage take() && { return std::move(*image_); }

 private:
  std::optional<DecodedImage> image_;
  DecodeError error_ = DecodeError::kCorrupt;
};

// What the caller will show: the picture fitted (proportions kept) into a box of this many
// device pixels. The decoder reads just enough pixels to cover that fitted size and keeps
// no more than it; an empty box asks for the whole picture.
struct DecodeBox {
  int width = 0;
  int height = 0;
  static DecodeBox whole() { return {}; }
};

}  // namespace kestrum
