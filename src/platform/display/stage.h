#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/display/color.h"
#include "platform/display/fonts.h"
#include "platform/display/node.h"
#include "platform/signal.h"

namespace kestrum {

class Form;
class TextInput;

// One turn of the mouse wheel (or a touchpad's two-finger swipe).
struct WheelEvent {
  Point stage;  // where the pointer is, in stage coordinates
  // How far to scroll down, in wheel notches: one click of a mouse wheel is 1, a touchpad
  // gives fractions; negative scrolls up (towards the top of the content).
  double dy = 0;
  // Shift was held: the wheel turns rather than scrolls where a listener cares.
  bool shift = false;
};

using WheelSignal = Signal<const WheelEvent&>;

// One finger landing, moving or lifting, in stage coordinates. The pointer (the mouse, the
// driver's press, move and release) is the finger kPointerFinger.
struct TouchEvent {
  enum class Phase { kDown, kMove, kUp };
  static constexpr int64_t kPointerFinger = -1;
  Phase phase = Phase::kDown;
  int64_t finger = kPointerFinger;
  Point stage;
};

using TouchSignal = Signal<const TouchEvent&>;

// The root of everything shown: 480 × 800 stage pixels. Pointer and keyboard input enter
// here in stage coordinates. Text on it is laid out with its own set-up, made with the
// fall-back families the program gives (none: fontconfig's choice after the named faces).
class Stage : public Node {
 public:
  static constexpr double kWidth = 480;
  static constexpr double kHeight = 800;

  explicit Stage(FontFallbacks font_fallbacks = {});
  ~Stage() override;
  std::string_view kind() const override { return "stage"; }

  TextSetup& text_setup() { return text_setup_; }

  Rgb background() const { return background_; }
  void set_background(Rgb color);

  // Pointer input (one finger or the mouse). Press and release go to the topmost shown,
  // touchable node under the point and bubble up to the stage; a release on the node that
  // took the press (or inside it) is also a tap on the deepest node that got both.
  // Focus: a tap on a text input focuses it; a press anywhere else blurs the focused one.
  // A press on an input leaves the focus alone until the finger lifts: a drag that starts
  // there (past kTapSlop) scrolls and focuses nothing, and only blurs another field.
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
  void roll_wheel(double x, double y, double dy, bool shift = false);
  WheelSignal& wheel() { return wheel_; }

  // Multi-touch: every finger of a touch screen by its id. The first finger to land while
  // the pointer is up also drives the pointer (press, move, release) until it lifts.
  void touch_down(int64_t finger, double x, double y);
  void touch_move(int64_t finger, double x, double y);
  void touch_up(int64_t finger, double x, double y);
  // Every finger, the pointer included, as it lands, moves (only while down) and lifts.
  TouchSignal& touches() { return touches_; }

  // The system layer: always stacked above every other child of the stage, however many
  // are added later (sheets over the app live there). Made on first use.
  Node& top_layer();

  // Keyboard input goes to the focused input through its rules.
  void key_text(std::string_view utf8);
  void key_backspace();
  void key_enter();
  // Escape closes whatever sheet is open; it goes to every listener, focus or not.
  void key_escape() { escape_pressed.emit(); }
  Signal<> escape_pressed;
  // Keys of a desktop keyboard, for forms (see Form). Tab (backward: Shift+Tab) moves the
  // focus to the next shown field of the shown form, round from the last to the first;
  // with no field focused it goes to the first (backward: the last). Return presses the
  // form's main button as a tap would; a multi-line field takes it as a line break, and
  // without a form it is key_enter().
  void key_tab(bool backward = false);
  void key_return();
  // The form the keys work on: the one holding the focused field, else the topmost form
  // that is shown and on screen. nullptr when there is none.
  Form* shown_form();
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
  void tap_as_pointer(Node& target);
  void focus_on_release(const std::vector<WeakPtr<Node>>& released);
  Node* hit(Node* node, Point local);
  // The pointer itself, whoever drives it.
  void press_pointer(double x, double y);
  void move_pointer(double x, double y);
  void release_pointer(double x, double y);
  // Where a child may go: never above the top layer (moved: the child that moves).
  size_t child_slot(size_t index, const Node* moved) const;

  TextSetup text_setup_;
  Rgb background_ = theme::kBackground;
  bool needs_redraw_ = true;
  Signal<> changed_;
  PointerSignal move_;
  WheelSignal wheel_;
  TouchSignal touches_;
  Node* top_layer_ = nullptr;
  // The finger that drives the pointer, if one does.
  std::optional<int64_t> pointer_finger_;
  std::vector<Rect> pending_damage_;

  bool pointer_down_ = false;
  Point pointer_;
  // The press chain, target up to the stage.
  std::vector<WeakPtr<Node>> pressed_;
  // The input that took the press, which a tap focuses, and whether the finger has since
  // moved past the tap slop.
  bool press_on_input_ = false;
  WeakPtr<TextInput> pressed_input_;
  double press_y_ = 0;
  bool press_dragged_ = false;
  WeakPtr<TextInput> focus_;
  bool focus_held_ = false;  // set while focus_ was given: tells a dead focus from none
};

}  // namespace kestrum
