/*
 * Converts between UTF-8 bytes and code points. utf8_sequence is the strict check that utf8_decode
 * and utf8_sanitize step through, replacing one byte at a time where it returns 0. utf8_offset and
 * utf8_length only look for continuation bytes and validate nothing.
 */
#include "platform/utf8.h"

namespace kestrum {

namespace {

// Length of the sequence starting at `lead`, or 0 when it cannot start one.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

size_t utf8_sequence(std::string_view s, char32_t* code_point) {
  if (s.empty()) return 0;
  const auto lead = static_cast<unsigned char>(s[0]);
  const size_t n = sequence_length(lead);
  // Refusing a sequence cut off by the end of the text keeps the loop below inside the view.
  if (n == 0 || n > s.size()) return 0;
  // The shift leaves the lead's payload bits: for C3 A9, n is 2, the mask is 0x1F and c starts at
  // 3; the next byte adds 0x29, giving 0xE9.
  char32_t c = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // A code point has one valid spelling, its shortest: C0 80 would decode to 0, below 0x80, so it
  // is refused. Surrogate values are refused too.
  const bool overlong = (n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  if (code_point != nullptr) *code_point = c;
  return n;
}

std::vector<char32_t> utf8_decode(std::string_view s) {
  std::vector<char32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    char32_t c = 0;
    const size_t n = utf8_sequence(s.substr(i), &c);
    out.push_back(n == 0 ? char32_t{0xFFFD} : c);
    // Advancing one byte after a failure guarantees progress and resumes at the next possible
    // lead; a truncated E2 82 yields two U+FFFD.
    i += n == 0 ? 1 : n;
  }
  return out;
}

void utf8_append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

size_t utf8_offset(std::string_view s, size_t n) {
  size_t i = 0;
  while (n > 0 && i < s.size()) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --n;
  }
  return i;
}

// On malformed text this can differ from the size of utf8_decode's result: a lone 0x82 counts as 0
// here but decodes to one U+FFFD.
size_t utf8_length(std::string_view s) {
  size_t n = 0;
  for (char ch : s)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

std::string utf8_sanitize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const size_t n = utf8_sequence(text);
    if (n == 0) {
      out += "\uFFFD";
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, n));
      text.remove_prefix(n);
    }
  }
  return out;
}

}  // namespace kestrum
