// Any bytes as an uploaded photo through the server's picture check, with its limits on
// size, pixels and scans: a verdict, never a crash, a leak or a long stall.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "photos/jpeg_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)kestrum::server::check_jpeg(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
