#include "photos/jpeg_check.h"

#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace kestrum::server {
namespace {

struct TjCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

JpegVerdict check_jpeg(std::string_view bytes) {
  if (bytes.size() > kMaxPhotoBytes) return JpegVerdict::kTooLarge;
  if (bytes.size() < 4) return JpegVerdict::kNotJpeg;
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
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // A grey decode proves the whole entropy-coded stream is sound at a third of the memory.
  if (tjDecompress2(handle.get(), data, size, pixels.data(), width, 0, height, TJPF_GRAY,
                    TJFLAG_STOPONWARNING) != 0) {
    return JpegVerdict::kNotJpeg;
  }
  return JpegVerdict::kValid;
}

}  // namespace kestrum::server
