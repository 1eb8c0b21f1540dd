#pragma once
#include <memory>
#include <vector>

namespace kestrum {

class Node;
class Stage;
class TransformGesture;

// Makes the transform-gesture recognizers of one stage and knows which are attached, so
// the driver and tests can speak to the one the app holds.
class GestureHub {
 public:
  explicit GestureHub(Stage& stage) : stage_(stage) {}
  ~GestureHub();
  GestureHub(const GestureHub&) = delete;
  GestureHub& operator=(const GestureHub&) = delete;

  // A recognizer following the fingers that start on `target` (or inside it).
  std::unique_ptr<TransformGesture> attach(Node& target);
  // The newest recognizer not yet disposed; nullptr when none.
  TransformGesture* attached() const;

 private:
  friend class TransformGesture;
  void forget(TransformGesture* gesture);

  Stage& stage_;
  std::vector<TransformGesture*> live_;
};

}  // namespace kestrum
