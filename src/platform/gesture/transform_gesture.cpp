#include "platform/gesture/transform_gesture.h"

#include "platform/display/node.h"
#include "platform/display/stage.h"
#include "platform/gesture/gesture_hub.h"

namespace kestrum {

TransformGesture::TransformGesture(GestureHub& hub, Stage& stage, Node& target)
    : hub_(&hub), stage_(stage), target_(target.weak_ptr()) {}

TransformGesture::~TransformGesture() {
  dispose();
}

void TransformGesture::dispose() {
  if (disposed_) return;
  disposed_ = true;
  reported.clear();
  if (hub_ != nullptr) hub_->forget(this);
}

Node* TransformGesture::target() const {
  return target_.get();
}

void TransformGesture::inject(const GestureReport& r) {
  report(r);
}

void TransformGesture::report(const GestureReport& r) {
  if (disposed_) return;
  reported.emit(r);
}

}  // namespace kestrum
