/*
 * Escapes text as %XX and reverses it one byte at a time, so a multi-byte UTF-8 character becomes
 * several escapes.
 */
#include "protocol/percent_codec.h"

namespace kestrum::protocol {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view value) {
  for (const char ch : value) {
    // The unsigned byte keeps the index into kHex from going negative: 0xC3 gives 12 and 3,
    // written "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

std::string percent_encode(std::string_view value) {
  std::string out;
  out.reserve(value.size() * 3);
  append_percent_encoded(out, value);
  return out;
}

std::optional<std::string> percent_decode(std::string_view text, PlusMeans plus) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text. For "%4", i + 2 equals the size 2, so decoding stops
      // before reading past the end.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>((hi << 4) | lo);
      // Skipping the digits means a decoded "%" is not decoded again: "%2541" gives "%41".
      i += 2;
    } else if (c == '+' && plus == PlusMeans::kSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace kestrum::protocol
