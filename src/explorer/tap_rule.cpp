/*
 * Runs each tappable element's press and release through one shared drag flag. A press must come
 * first: it sets the reference y, binds the stage's moves and clears the flag that the release
 * then reads.
 */
#include "explorer/tap_rule.h"

#include "platform/display/stage.h"

namespace kestrum {

TapRule::TapRule(Stage& stage) : stage_(stage), currentY_(stage.pointer().y) {}

TapRule::~TapRule() {
  unbind_move();
}

void TapRule::check_Press(const PointerEvent& event) {
  currentY_ = event.stage.y;
  // Bound on each press, as unbind_move may have let go of the moves since the last one.
  stage_.on_move().add<&TapRule::check_Move>(this);
  scrolling_ = false;
}

void TapRule::check_Move(const PointerEvent& event) {
  if (beyond_tap_slop(event.stage.y - currentY_)) scrolling_ = true;
}

void TapRule::unbind_move() {
  stage_.on_move().remove<&TapRule::check_Move>(this);
}

bool TapRule::move_bound() const {
  return stage_.on_move().has(key_of<&TapRule::check_Move>(const_cast<TapRule*>(this)));
}

void TapRule::make_tappable(Node& node, ListenerKey key, Handler handler) {
  node.on_press().add(press_key(), [this](const PointerEvent& e) { check_Press(e); });
  node.on_release().add(key, [this, handler = std::move(handler)](const PointerEvent& e) {
    // Read at release time, so a drag begun after the press still cancels the tap.
    if (scrolling_) return;
    handler(e);
  });
}

void TapRule::make_tappable_always(Node& node, ListenerKey key, Handler handler) {
  node.on_press().add(press_key(), [this](const PointerEvent& e) { check_Press(e); });
  node.on_release().add(key, std::move(handler));
}

void TapRule::unbind_tappable(Node& node, ListenerKey key) {
  node.on_press().remove(press_key());
  node.on_release().remove(key);
}

}  // namespace kestrum
