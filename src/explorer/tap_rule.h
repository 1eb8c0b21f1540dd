#pragma once
#include <functional>

#include "platform/display/node.h"
#include "platform/signal.h"

namespace kestrum {

class Stage;

// Tells a tap on the content from the start of a scroll. A press on a tappable element
// records the pointer's y and clears the drag flag; a move past the tap slop (kTapSlop) up
// or down sets it, and it stays set until the next such press. A tappable element acts on release
// and does nothing while the flag is set.
class TapRule {
 public:
  using Handler = std::function<void(const PointerEvent&)>;

  explicit TapRule(Stage& stage);
  ~TapRule();
  TapRule(const TapRule&) = delete;
  TapRule& operator=(const TapRule&) = delete;

  bool scrolling() const { return scrolling_; }
  double currentY() const { return currentY_; }

  void check_Press(const PointerEvent& event);
  void check_Move(const PointerEvent& event);
  // Lets go of the stage's moves until the next press binds them again.
  void unbind_move();
  bool move_bound() const;

  // Press → check_Press, release → `handler` (known by `key`), skipped while dragging.
  void make_tappable(Node& node, ListenerKey key, Handler handler);
  // The same, but the release acts whatever the flag says (the retry button).
  void make_tappable_always(Node& node, ListenerKey key, Handler handler);
  // Unbinds the press and the release handler `key`.
  void unbind_tappable(Node& node, ListenerKey key);

 private:
  ListenerKey press_key() { return key_of<&TapRule::check_Press>(this); }

  Stage& stage_;
  bool scrolling_ = false;
  double currentY_ = 0;
};

}  // namespace kestrum
