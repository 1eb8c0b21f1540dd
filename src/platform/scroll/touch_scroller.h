#pragma once
#include <cstdint>
#include <optional>

#include "platform/display/geometry.h"
#include "platform/display/node.h"
#include "platform/loop.h"
#include "platform/scroll/scroll_motion.h"

namespace kestrum {

class Stage;
struct WheelEvent;

// A vertical touch scroller, as on a phone: it follows the finger, flings with deceleration
// when the finger is thrown, stops at both ends, and takes the mouse wheel.
//
// It scrolls one content node at a time through that node's scroll window (see
// Node::set_scroll_window): the content keeps its own x and y; what moves is where its
// drawing and its children are drawn and hit. It listens to the stage's press, move,
// release and wheel signals and takes nothing from hit testing, so the element under the
// finger still gets its press and its release (a tap handler tells a tap from a drag by
// itself, from how far the finger moved).
//
//   TouchScroller scroller(loop, stage, {0, 0, 480, 800});
//   content->set_position(0, 0);
//   scroller.attach(*content);   // measures the content, shows its top
//   ...                          // the user drags, flings, wheels
//   scroller.detach();           // lets go: the content shows from its top again
//
// Range: 0 (the content's top at the viewport's top) to the content's height past the
// viewport, measured once when attaching: content that grows later needs a detach and an
// attach. Hidden children and children collapsed to nothing do not count.
//
// It uses frames only while a fling or a wheel step is under way: at rest, and while a
// finger holds the content, it has no frame listener. Fling speed comes from the clock's
// time between moves, so moves at one instant (the driver's) give no fling.
class TouchScroller {
 public:
  // Throws slower than this (pixels per second) just stop; faster ones are capped.
  static constexpr double kMinFlingSpeed = 60;
  static constexpr double kMaxFlingSpeed = 8000;
  // One notch of the mouse wheel.
  static constexpr double kWheelStep = 60;

  // `viewport`: the part of the stage the content shows through and the area that takes
  // touches and the wheel, in the content's coordinates before scrolling (the stage's,
  // for content at (0, 0) under parents that do not move it).
  TouchScroller(Loop& loop, Stage& stage, Rect viewport);
  ~TouchScroller();
  TouchScroller(const TouchScroller&) = delete;
  TouchScroller& operator=(const TouchScroller&) = delete;

  // Starts scrolling `content`: measures it and shows its top. While attached (to this or
  // any other content) it changes nothing and answers false.
  bool attach(Node& content);
  // Lets go of the content, which shows from its top again. Nothing when detached.
  void detach();
  // The content scrolled, or nullptr (also once the content is destroyed).
  Node* content() const;
  bool attached() const { return content() != nullptr; }

  const Rect& viewport() const { return viewport_; }
  // How far the content is scrolled: 0 at the top, max_offset() at the bottom.
  double offset() const { return offset_; }
  double max_offset() const { return max_offset_; }
  // The content's height as measured when attached.
  double content_height() const { return content_height_; }
  // Jumps to an offset (clamped to the range), ending any fling or wheel step.
  void scroll_to(double offset);

  // A finger holds the content and has moved it past the tap slop (kTapSlop).
  bool dragging() const { return dragging_; }
  // A fling or a wheel step is under way (the scroller has a frame listener).
  bool moving() const { return frame_ != 0; }

 private:
  void on_press(const PointerEvent& e);
  void on_move(const PointerEvent& e);
  void on_release(const PointerEvent& e);
  void on_wheel(const WheelEvent& e);
  void on_frame();

  // A stage point in the viewport's coordinates.
  std::optional<Point> to_window(Point stage_point) const;
  void set_offset(double offset);
  void follow(double y);
  void start_frames();
  void stop_motion();
  void listen(bool on);

  Loop& loop_;
  Stage& stage_;
  Rect viewport_;

  WeakPtr<Node> content_;
  double offset_ = 0;
  double max_offset_ = 0;
  double content_height_ = 0;

  // The finger.
  bool tracking_ = false;
  bool dragging_ = false;
  double press_y_ = 0;
  double anchor_y_ = 0;       // finger y when the content was last at anchor_offset_
  double anchor_offset_ = 0;  // content offset at anchor_y_
  VelocityTracker velocity_;

  // Motion under frames: a fling, or the approach to a wheel target.
  enum class Motion { kNone, kFling, kWheel };
  Motion motion_ = Motion::kNone;
  Fling fling_;
  double wheel_target_ = 0;
  int64_t last_frame_ms_ = 0;
  FrameListenerId frame_ = 0;
};

}  // namespace kestrum
