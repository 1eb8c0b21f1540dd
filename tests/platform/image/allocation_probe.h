#pragma once
#include <cstddef>

namespace kestrum::allocation_probe {

// The largest single heap allocation made by anything in the process (our code and the
// libraries alike) since the last reset().
void reset();
size_t largest();

}  // namespace kestrum::allocation_probe
