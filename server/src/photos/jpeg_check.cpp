#include "photos/jpeg_check.h"

#include <turbojpeg.h>

#include <memory>
#include <vector>

#include "util/work_slots.h"

namespace kestrum::server {
namespace {

struct TjCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};

// A progressive picture keeps every coefficient of the whole picture while it decodes,
// some 150 MB at the largest size accepted, however small the file: only a few decodes
// run at once.
WorkSlots& decoding_slots() {
  static WorkSlots slots(kJpegCheckSlots);
  return slots;
}

// The smallest output scale the library offers (1/8): every coefficient of the stream is
// still read and checked, but the pixels take a sixty-fourth of the memory.
tjscalingfactor smallest_scale() {
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  tjscalingfactor smallest{1, 1};
  for (int i = 0; factors && i < count; ++i) {
    if (factors[i].num * smallest.denom < smallest.num * factors[i].denom) smallest = factors[i];
  }
  return smallest;
}

}  // namespace

JpegVerdict check_jpeg(std::string_view bytes) {
  if (bytes.size() > kMaxPhotoBytes) return JpegVerdict::kTooLarge;
  if (bytes.size() < 4) return JpegVerdict::kNotJpeg;
  WorkSlots::Lease lease(decoding_slots());
  std::unique_ptr<void, TjCloser> handle(tjInitDecompress());
  if (!handle) return JpegVerdict::kNotJpeg;
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto size = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colorspace) !=
      0) {
    return JpegVerdict::kNotJpeg;
  }
  if (width <= 0 || height <= 0) return JpegVerdict::kNotJpeg;
  if (static_cast<long>(width) * height > kMaxPhotoPixels) return JpegVerdict::kTooLarge;
  // A small grey decode proves the whole entropy-coded stream is sound.
  const tjscalingfactor scale = smallest_scale();
  const int out_width = TJSCALED(width, scale);
  const int out_height = TJSCALED(height, scale);
  std::vector<unsigned char> pixels(static_cast<size_t>(out_width) *
                                    static_cast<size_t>(out_height));
  if (tjDecompress2(handle.get(), data, size, pixels.data(), out_width, 0, out_height, TJPF_GRAY,
                    TJFLAG_STOPONWARNING) != 0) {
    return JpegVerdict::kNotJpeg;
  }
  return JpegVerdict::kValid;
}

WorkSlots& jpeg_check_slots_for_testing() {
  return decoding_slots();
}

}  // namespace kestrum::server
