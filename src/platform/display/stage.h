#pragma once
#include <string_view>
#include <vector>

#include "platform/display/color.h"
#include "platform/display/node.h"
#include "platform/signal.h"

namespace kestrum {

class TextInput;

// One turn of the mouse wheel (or a touchpad's two-finger swipe).
struct WheelEvent {
  Point stage;  // where the pointer is, in stage coordinates
  // How far to scroll down, in wheel notches: one click of a mouse wheel is 1, a touchpad
  // gives fractions; negative scrolls up (towards the top of the content).
  double dy = 0;
};

using WheelSignal = Signal<const WheelEvent&>;

// The root of everything shown: 480 × 800 stage pixels. Pointer and keyboard input enter
// here in stage coordinates.
class Stage : public Node {
 public:
  static constexpr double kWidth = 480;
  static constexpr double kHeight = 800;

  Stage();
  ~Stage() override;
  std::string_view kind() const override { return "stage"; }

  Rgb background() const { return background_; }
  void set_background(Rgb color);

  // Pointer input (one finger or the mouse). Press and release go to the topmost shown,
  // touchable node under the point and bubble up to the stage; a release on the node that
  // took the press (or inside it) is also a tap on the deepest node that got both. A press
  // on a text input focuses it, a press anywhere else blurs the focused one.
  void press(double x, double y);
  void move(double x, double y);
  void release(double x, double y);
  bool pointer_down() const { return pointer_down_; }
  Point pointer() const { return pointer_; }
  // The topmost shown, touchable node at a stage point (the stage itself when nothing else).
  Node* hit_test(Point stage_point);
  // Every move, wherever the pointer is, pressed or not.
  PointerSignal& on_move() { return move_; }
  // The wheel turned with the pointer at (x, y); goes to every wheel listener.
  void roll_wheel(double x, double y, double dy);
  WheelSignal& wheel() { return wheel_; }

  // Keyboard input goes to the focused input through its rules.
  void key_text(std::string_view utf8);
  void key_backspace();
  void key_enter();
  TextInput* focus() const;
  // nullptr blurs. Focus-out of the old field runs before focus-in of the new one.
  void set_focus(TextInput* input);
  // The focused field changed (nullptr: none), e.g. to start or stop text input.
  Signal<TextInput*> focus_changed;

  // Redraw: true once anything shown changed since the last frame was drawn.
  bool needs_redraw() const { return needs_redraw_; }
  // Emitted when the stage goes from drawn to needing a redraw (once per frame at most).
  Signal<>& on_changed() { return changed_; }

  // For the renderer: the stage boxes that must be drawn again since the last call, and
  // the shown boxes brought up to date. Clears needs_redraw().
  std::vector<Rect> take_damage();

 private:
  friend class Node;
  friend struct NodeAccess;
  void node_changed();
  void add_damage(const Rect& r);
  void subtree_removed(Node* subtree);
  void check_focus();
  Node* hit(Node* node, Point local);

  Rgb background_ = theme::kBackground;
  bool needs_redraw_ = true;
  Signal<> changed_;
  PointerSignal move_;
  WheelSignal wheel_;
  std::vector<Rect> pending_damage_;

  bool pointer_down_ = false;
  Point pointer_;
  // The press chain, target up to the stage.
  std::vector<WeakPtr<Node>> pressed_;
  WeakPtr<TextInput> focus_;
  bool focus_held_ = false;  // set while focus_ was given: tells a dead focus from none
};

}  // namespace kestrum
