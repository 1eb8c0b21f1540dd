#include "util/xml_text.h"

#include <algorithm>

#include "platform/utf8.h"

namespace kestrum::server {
namespace {

bool xml_char(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Length of the carried sequence at the start of `text`, or 0 when it is not one.
size_t carried(std::string_view text) {
  char32_t c = 0;
  const size_t n = utf8_sequence(text, &c);
  return n != 0 && xml_char(c) ? n : 0;
}

// How many bytes one replacement stands for: a whole well-formed sequence, or one byte.
size_t replaced(std::string_view text) {
  return std::max<size_t>(1, utf8_sequence(text));
}

}  // namespace

bool xml_carries(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = carried(text.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string xml_safe(std::string_view text) {
  if (xml_carries(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    const size_t n = carried(text.substr(i));
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += replaced(text.substr(i));
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace kestrum::server
