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

// Counts the start-of-scan markers, walking the marker segments and skipping each scan's
// entropy-coded data; stops counting past `limit`. A stream it cannot walk is left to
// the decoder to refuse.
int scan_count(std::string_view bytes, int limit) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() < 2 || at(0) != 0xFF || at(1) != 0xD8) return 0;
  int scans = 0;
  size_t i = 2;
  while (i + 1 < bytes.size() && scans <= limit) {
    if (at(i) != 0xFF) return scans;
    const unsigned char marker = at(i + 1);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xD9) break;  // end of image
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    if (i + 3 >= bytes.size()) return scans;
    const size_t end = i + 2 + (size_t{at(i + 2)} << 8 | at(i + 3));
    if (marker != 0xDA) {
      i = end;
      continue;
    }
    ++scans;
    // The scan's data runs to the next marker that is neither a stuffed 0xFF nor a restart.
    i = end;
    while (i + 1 < bytes.size() &&
           !(at(i) == 0xFF && at(i + 1) != 0x00 && (at(i + 1) < 0xD0 || at(i + 1) > 0xD7))) {
      ++i;
    }
  }
  return scans;
}

}  // namespace

JpegVerdict check_jpeg(std::string_view bytes) {
  if (bytes.size() > kMaxPhotoBytes) return JpegVerdict::kTooLarge;
  if (bytes.size() < 4) return JpegVerdict::kNotJpeg;
  if (scan_count(bytes, kMaxJpegScans) > kMaxJpegScans) return JpegVerdict::kTooLarge;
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
