#pragma once
#include "platform/gesture/gesture_report.h"
#include "platform/signal.h"
#include "platform/weak.h"

namespace kestrum {

class GestureHub;
class Node;
class Stage;

// The transform gesture attached to one node: it reports a begin and then changes as the
// fingers that started on the node move, pinch and turn. Made by GestureHub::attach.
class TransformGesture {
 public:
  ~TransformGesture();
  TransformGesture(const TransformGesture&) = delete;
  TransformGesture& operator=(const TransformGesture&) = delete;

  // After this nothing is reported any more.
  void dispose();
  bool disposed() const { return disposed_; }
  // The node it follows; nullptr once that node is gone.
  Node* target() const;

  Signal<const GestureReport&> reported;

  // For tests and the driver: one report as if fingers had made it. Passed on as given.
  void inject(const GestureReport& report);

 private:
  friend class GestureHub;
  TransformGesture(GestureHub& hub, Stage& stage, Node& target);
  void report(const GestureReport& report);

  GestureHub* hub_;
  Stage& stage_;
  WeakPtr<Node> target_;
  bool disposed_ = false;
};

}  // namespace kestrum
