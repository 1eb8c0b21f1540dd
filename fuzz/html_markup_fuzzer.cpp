// Any bytes as server HTML through the sanitiser, under its nesting bound: the markup that
// comes out must always be markup Pango accepts.
#include <pango/pango.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/display/html_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string markup =
      kestrum::html_to_markup(std::string_view(reinterpret_cast<const char*>(data), size));
  GError* error = nullptr;
  if (!pango_parse_markup(markup.data(), static_cast<int>(markup.size()), 0, nullptr, nullptr,
                          nullptr, &error)) {
    std::fprintf(stderr, "markup Pango refuses: %s\n%s\n", error ? error->message : "",
                 markup.c_str());
    __builtin_trap();
  }
  return 0;
}
