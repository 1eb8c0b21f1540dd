// Any bytes as a JPEG's marker walk and as an Exif block: always an orientation from 1 to 8.
#include <cstddef>
#include <cstdint>

#include "platform/image/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const int from_block = kestrum::read_exif_orientation(bytes);
  const int from_jpeg = kestrum::jpeg_orientation(bytes);
  if (from_block < 1 || from_block > 8 || from_jpeg < 1 || from_jpeg > 8) __builtin_trap();
  return 0;
}
