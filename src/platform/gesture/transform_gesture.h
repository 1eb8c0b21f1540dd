#pragma once
#include <cstdint>
#include <vector>

#include "platform/gesture/gesture_report.h"
#include "platform/signal.h"
#include "platform/weak.h"

namespace kestrum {

class GestureHub;
class Node;
class Stage;
struct TouchEvent;
struct WheelEvent;

// The transform gesture attached to one node: it follows the fingers that land on the node
// (the stage's topmost touchable node under the finger is the node or inside it) and
// reports a begin, then a change at every move: the centre's offset, the change of the
// distance between two fingers as a factor and the turn of the line between them. A finger
// landing or lifting takes the reference anew, so the centre's jump is never a move. The
// wheel over the node scales about the pointer; with shift held it turns about it.
// Made by GestureHub::attach.
class TransformGesture {
 public:
  // One wheel notch: scale by this factor, or turn by this many degrees with shift.
  static constexpr double kWheelScaleStep = 1.1;
  static constexpr double kWheelTurnDegrees = 5.0;

  ~TransformGesture();
  TransformGesture(const TransformGesture&) = delete;
  TransformGesture& operator=(const TransformGesture&) = delete;

  // After this nothing is reported any more.
  void dispose();
  bool disposed() const { return disposed_; }
  // The node it follows; nullptr once that node is gone.
  Node* target() const;

  Signal<const GestureReport&> reported;
  // The last finger lifted: nothing moves until a finger lands again. A wheel run has no end.
  Signal<> lifted;

  // For tests and the driver: one report as if fingers had made it. Passed on as given.
  void inject(const GestureReport& report);

 private:
  friend class GestureHub;
  struct Finger {
    int64_t id;
    Point at;
  };
  // What the reports compare: the first two fingers' centre, distance and direction.
  struct Shape {
    Point centre;
    double distance = 0;
    double angle = 0;
  };

  TransformGesture(GestureHub& hub, Stage& stage, Node& target);
  void touch(const TouchEvent& e);
  void wheel(const WheelEvent& e);
  bool lands_on_target(Point stage_point) const;
  Shape shape() const;
  void report(const GestureReport& report);

  GestureHub* hub_;
  Stage& stage_;
  WeakPtr<Node> target_;
  bool disposed_ = false;
  std::vector<Finger> fingers_;  // in landing order
  Shape reference_;
  // A wheel run reported its begin (ended by a finger landing).
  bool wheel_begun_ = false;
  WeakPtrFactory<TransformGesture> weak_{this};  // last: pointers expire first
};

}  // namespace kestrum
