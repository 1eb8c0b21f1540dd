#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum::protocol {

// Text to number as the feeds' decimal fields need it: white space around is ignored, empty
// is 0, a decimal with sign, fraction and exponent, "Infinity", or hexadecimal after 0x;
// anything else is NaN.
double decimal_of(std::string_view text);

// Cut toward zero, wrapped modulo 2^32 into a signed 32-bit value; NaN and infinities are 0.
int32_t to_int32(double value);

// A whole field: decimal_of, then to_int32.
inline int32_t whole_of(std::string_view text) {
  return to_int32(decimal_of(text));
}

// The shortest text that reads back as the same number, as the app shows numbers:
// 12, 12.5, 0.1, 1e+21, -2, NaN, Infinity, -Infinity.
std::string number_text(double value);

}  // namespace kestrum::protocol
