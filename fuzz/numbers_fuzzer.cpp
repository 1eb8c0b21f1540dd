// The decimal and whole number rules both ways. Any text read as a number must print as a
// text that reads back as that very number; any double (the first eight bytes) likewise;
// a whole value must match modular arithmetic done another way and survive its own text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "protocol/numbers.h"

using namespace kestrum::protocol;

namespace {

bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Reads its own text back to the same value (a zero may lose its sign in print).
void check_round_trip(double value) {
  if (!same(decimal_of(number_text(value)), value)) __builtin_trap();
}

int32_t int32_by_fmod(double value) {
  if (!std::isfinite(value)) return 0;
  double m = std::fmod(std::trunc(value), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  if (m >= 2147483648.0) m -= 4294967296.0;
  return static_cast<int32_t>(m);
}

void check_whole(double value) {
  const int32_t whole = to_int32(value);
  if (whole != int32_by_fmod(value)) __builtin_trap();
  if (whole_of(number_text(whole)) != whole) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double read = decimal_of(text);
  check_round_trip(read);
  check_whole(read);
  if (whole_of(text) != to_int32(read)) __builtin_trap();

  if (size >= sizeof(double)) {
    double bits;
    std::memcpy(&bits, data, sizeof bits);
    check_round_trip(bits);
    check_whole(bits);
  }
  return 0;
}
