#pragma once
#include <utility>

namespace kestrum {

// Stores `value` when it differs; true when something changed (so the caller redraws).
template <class T, class U>
bool assign(T& field, U&& value) {
  if (field == value) return false;
  field = std::forward<U>(value);
  return true;
}

}  // namespace kestrum
