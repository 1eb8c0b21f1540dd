#include "platform/gesture/gesture_hub.h"

#include <algorithm>

#include "platform/gesture/transform_gesture.h"

namespace kestrum {

GestureHub::~GestureHub() {
  // Recognizers that outlive the hub must not call back into it.
  for (TransformGesture* g : live_) g->hub_ = nullptr;
}

std::unique_ptr<TransformGesture> GestureHub::attach(Node& target) {
  std::unique_ptr<TransformGesture> gesture(new TransformGesture(*this, stage_, target));
  live_.push_back(gesture.get());
  return gesture;
}

TransformGesture* GestureHub::attached() const {
  return live_.empty() ? nullptr : live_.back();
}

void GestureHub::forget(TransformGesture* gesture) {
  std::erase(live_, gesture);
}

}  // namespace kestrum
