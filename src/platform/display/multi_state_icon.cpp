/*
 * Shows one child at a time by switching visibility, so state 2 shows child 1 and hides the rest.
 */
#include "platform/display/multi_state_icon.h"

#include <algorithm>

namespace kestrum {

void MultiStateIcon::set_state(int state) {
  // With no children the range becomes 1..1, since std::clamp needs an upper bound not below the
  // lower.
  state = std::clamp(state, 1, std::max(1, num_states()));
  if (state == state_) return;
  state_ = state;
  show_current();
}

void MultiStateIcon::show_current() {
  for (size_t i = 0; i < num_children(); ++i)
    child_at(i)->set_visible(static_cast<int>(i) + 1 == state_);
}

}  // namespace kestrum
