#pragma once
#include <cstddef>

namespace kestrum::allocation_probe {

// Watches every heap allocation of the process (our code and the libraries alike).
// The largest single allocation since reset():
void reset();
size_t largest();
// The most heap in use at once since reset_peak(), and what is in use now:
void reset_peak();
size_t peak_bytes();
size_t live_bytes();

}  // namespace kestrum::allocation_probe
