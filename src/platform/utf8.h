#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

// Length of the well-formed sequence at the start of `text` (and its code point), or 0
// when it does not start with one.
size_t utf8_sequence(std::string_view text, char32_t* code_point = nullptr);
// Code points of UTF-8 text; a malformed byte reads as U+FFFD.
std::vector<char32_t> utf8_decode(std::string_view text);
void utf8_append(std::string& out, char32_t c);
// Byte offset of the n-th code point (the size when n is past the end).
size_t utf8_offset(std::string_view text, size_t n);
size_t utf8_length(std::string_view text);
// The text with each byte that does not begin a well-formed sequence as U+FFFD.
std::string utf8_sanitize(std::string_view text);

}  // namespace kestrum
