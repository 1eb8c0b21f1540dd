#pragma once
#include <memory>

#include "platform/display/node.h"

namespace kestrum {

// An icon with numbered looks (from 1): each state is one child and only the current one
// shows.
class MultiStateIcon : public Node {
 public:
  MultiStateIcon() = default;
  explicit MultiStateIcon(std::string name) { set_name(std::move(name)); }
  std::string_view kind() const override { return "icon"; }

  template <class T>
  T* add_state(std::unique_ptr<T> look) {
    T* raw = add_child(std::move(look));
    show_current();
    return raw;
  }
  int num_states() const { return static_cast<int>(num_children()); }
  int state() const { return state_; }
  // Clamped to 1..num_states().
  void set_state(int state);

 private:
  void show_current();
  int state_ = 1;
};

}  // namespace kestrum
