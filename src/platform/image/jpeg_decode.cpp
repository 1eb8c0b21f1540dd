#include <turbojpeg.h>

#include <memory>
#include <vector>

#include "platform/image/codecs.h"
#include "platform/image/decode_size.h"
#include "platform/image/exif_orientation.h"
#include "platform/image/image_limits.h"
#include "platform/image/orientation.h"
#include "platform/image/reduce.h"

namespace kestrum::codecs {

namespace {

struct TjDestroy {
  void operator()(void* handle) const { tjDestroy(handle); }
};

// TurboJPEG's factors, read once (the table is static inside the library).
std::span<const ScaleFactor> jpeg_factors() {
  static const std::vector<ScaleFactor> factors = [] {
    std::vector<ScaleFactor> out;
    int count = 0;
    const tjscalingfactor* table = tjGetScalingFactors(&count);
    for (int i = 0; table && i < count; ++i) out.push_back({table[i].num, table[i].denom});
    return out;
  }();
  return factors;
}

}  // namespace

DecodeResult decode_jpeg(std::span<const uint8_t> bytes, DecodeBox box) {
  std::unique_ptr<void, TjDestroy> tj(tjInitDecompress());
  if (!tj) return DecodeError::kCorrupt;
  const auto size = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.get(), bytes.data(), size, &width, &height, &subsampling,
                          &colorspace) != 0 ||
      width <= 0 || height <= 0)
    return DecodeError::kCorrupt;
  if (!image_limits::size_allowed(width, height)) return DecodeError::kTooLarge;

  const int orientation = jpeg_orientation(bytes);
  const PixelSize stored{width, height};
  const PixelSize full = oriented_size(stored, orientation);
  // The need is upright; compare it with the stored axes.
  const PixelSize need = oriented_size(needed_size(full, box), orientation);
  const ScaleFactor factor = smallest_covering_factor(stored, need, jpeg_factors());
  const int out_w = scaled_dimension(width, factor), out_h = scaled_dimension(height, factor);

  Picture picture(out_w, out_h);
  if (picture.empty()) return DecodeError::kTooLarge;
  // A warning means a truncated or damaged stream: refused rather than shown half grey.
  if (tjDecompress2(tj.get(), bytes.data(), size, picture.mutable_data(), out_w, picture.stride(),
                    out_h, kLittleEndian ? TJPF_BGRA : TJPF_ARGB, TJFLAG_STOPONWARNING) != 0)
    return DecodeError::kCorrupt;
  picture.mark_dirty();
  // Down to the fit before turning, so the turn moves the fewest pixels.
  return DecodedImage{upright(fitted_to(std::move(picture), need), orientation), full};
}

}  // namespace kestrum::codecs
