/*
 * Turns touch and wheel events on a stage into relative move, scale and turn reports for one node.
 * Each finger move compares the current centre, distance and angle with reference_, which is then
 * replaced, so successive reports add up instead of repeating. Wheel events make the same kind of
 * report without fingers and are ignored while a finger is down. A listener may let go of the
 * recognizer during a report, so emitting comes last or is followed by a check.
 */
#include "platform/gesture/transform_gesture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/display/node.h"
#include "platform/display/stage.h"
#include "platform/gesture/gesture_hub.h"

namespace kestrum {

namespace {

// Fingers closer than this count as one point: no scale or turn is measured from them.
constexpr double kMinDistance = 1e-6;

bool finite(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

bool finite(const GestureReport& r) {
  return finite(r.offset) && finite(r.location) && std::isfinite(r.scale) &&
         std::isfinite(r.rotation);
}

// Into (-π, π], so a line turning across the wrap of atan2 turns a little, not a full turn.
double wrapped(double radians) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  // For example, 3.1 - (-3.1) = 6.2 becomes about -0.083. The remainder can also be exactly -π,
  // which the next step moves to π.
  double r = std::remainder(radians, kTwoPi);
  if (r <= -std::numbers::pi) r += kTwoPi;
  return r;
}

}  // namespace

TransformGesture::TransformGesture(GestureHub& hub, Stage& stage, Node& target)
    : hub_(&hub), stage_(stage), target_(target.weak_ptr()) {
  stage_.touches().add({this, nullptr}, [this](const TouchEvent& e) { touch(e); });
  stage_.wheel().add({this, nullptr}, [this](const WheelEvent& e) { wheel(e); });
}

TransformGesture::~TransformGesture() {
  dispose();
}

void TransformGesture::dispose() {
  if (disposed_) return;
  disposed_ = true;
  reported.clear();
  lifted.clear();
  stage_.touches().remove({this, nullptr});
  stage_.wheel().remove({this, nullptr});
  fingers_.clear();
  // hub_ is null when the hub was destroyed first; its destructor clears it.
  if (hub_ != nullptr) hub_->forget(this);
}

Node* TransformGesture::target() const {
  return target_.get();
}

void TransformGesture::inject(const GestureReport& r) {
  report(r);
}

bool TransformGesture::lands_on_target(Point stage_point) const {
  Node* target_node = target();
  if (target_node == nullptr || target_node->stage() != &stage_) return false;
  Node* hit = stage_.hit_test(stage_point);
  return hit == target_node || target_node->is_ancestor_of(hit);
}

TransformGesture::Shape TransformGesture::shape() const {
  Shape s;
  if (fingers_.empty()) return s;
  const Point a = fingers_[0].at;
  if (fingers_.size() == 1) {
    s.centre = a;
    return s;
  }
  // Later fingers are tracked but do not count until one of the first two lifts.
  const Point b = fingers_[1].at;
  s.centre = {(a.x + b.x) / 2, (a.y + b.y) / 2};
  s.distance = std::hypot(b.x - a.x, b.y - a.y);
  // y grows downward, so a growing angle turns clockwise on screen.
  s.angle = std::atan2(b.y - a.y, b.x - a.x);
  return s;
}

void TransformGesture::touch(const TouchEvent& e) {
  if (disposed_ || !finite(e.stage)) return;
  auto it = std::find_if(fingers_.begin(), fingers_.end(),
                         [&](const Finger& f) { return f.id == e.finger; });
  switch (e.phase) {
    case TouchEvent::Phase::kDown: {
      if (it != fingers_.end() || !lands_on_target(e.stage)) return;
      fingers_.push_back({e.finger, e.stage});
      reference_ = shape();
      wheel_begun_ = false;
      // A further finger only renews the reference; the begin belongs to the first one.
      if (fingers_.size() == 1) report(GestureReport::begin_at(reference_.centre));
      return;
    }
    case TouchEvent::Phase::kMove: {
      if (it == fingers_.end()) return;
      it->at = e.stage;
      const Shape now = shape();
      GestureReport r;
      r.offset = {now.centre.x - reference_.centre.x, now.centre.y - reference_.centre.y};
      // With one finger, or two almost touching, scale stays 1 and rotation 0. Going from 100 to
      // 150 units apart gives a scale of 1.5.
      if (now.distance > kMinDistance && reference_.distance > kMinDistance) {
        r.scale = now.distance / reference_.distance;
        r.rotation = wrapped(now.angle - reference_.angle);
      }
      r.location = now.centre;
      // Replaced even when the report is dropped, and before emitting, because a listener may
      // destroy this object.
      reference_ = now;
      if (finite(r)) report(r);
      return;
    }
    case TouchEvent::Phase::kUp:
      if (it == fingers_.end()) return;
      fingers_.erase(it);
      reference_ = shape();
      if (fingers_.empty()) lifted.emit();
      return;
  }
}

void TransformGesture::wheel(const WheelEvent& e) {
  if (disposed_ || !fingers_.empty() || !finite(e.stage) || !lands_on_target(e.stage)) return;
  GestureReport r;
  r.location = e.stage;
  // Rolling away from the user (up, negative dy) enlarges, or turns clockwise with shift.
  if (e.shift) {
    r.rotation = -e.dy * kWheelTurnDegrees * std::numbers::pi / 180;
  } else {
    // A dy of -1 gives 1.1 and a dy of 1 about 0.909, so the two cancel out.
    r.scale = std::pow(kWheelScaleStep, -e.dy);
  }
  // A huge dy can overflow the power to infinity or underflow it to 0.
  if (!finite(r) || r.scale <= 0) return;
  const WeakPtr<TransformGesture> alive = weak_.get_weak_ptr();
  if (!wheel_begun_) {
    wheel_begun_ = true;
    report(GestureReport::begin_at(e.stage));
    if (alive.expired() || disposed_) return;  // a listener let go of the recognizer
  }
  report(r);
}

void TransformGesture::report(const GestureReport& r) {
  if (disposed_) return;
  reported.emit(r);
}

}  // namespace kestrum
