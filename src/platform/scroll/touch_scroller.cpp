#include "platform/scroll/touch_scroller.h"

#include <algorithm>
#include <cmath>

#include "platform/display/stage.h"

namespace kestrum {

namespace {

// A wheel step closes this share of the way to its target per time constant.
constexpr double kWheelTimeConstantMs = 45;
// Close enough to the wheel target to stop there.
constexpr double kWheelSnap = 0.5;

}  // namespace

TouchScroller::TouchScroller(Loop& loop, Stage& stage, Rect viewport)
    : loop_(loop), stage_(stage), viewport_(viewport) {}

TouchScroller::~TouchScroller() {
  stop_motion();
  listen(false);
}

Node* TouchScroller::content() const {
  return content_.get();
}

bool TouchScroller::attach(Node& content) {
  if (attached()) return false;
  content_ = content.weak_ptr();
  // Measured unscrolled, in the content's own coordinates (where its top is 0).
  content.set_scroll_window(std::nullopt);
  const Rect box = content.local_bounds();
  content_height_ = std::max(0.0, box.bottom());
  max_offset_ = std::max(0.0, content_height_ - viewport_.bottom());
  offset_ = 0;
  tracking_ = dragging_ = false;
  content.set_scroll_window(viewport_);
  listen(true);
  return true;
}

void TouchScroller::detach() {
  stop_motion();
  listen(false);
  if (Node* c = content()) c->set_scroll_window(std::nullopt);
  content_.reset();
  offset_ = max_offset_ = content_height_ = 0;
  tracking_ = dragging_ = false;
}

void TouchScroller::scroll_to(double offset) {
  stop_motion();
  set_offset(offset);
}

void TouchScroller::listen(bool on) {
  if (on) {
    stage_.on_press().add<&TouchScroller::on_press>(this);
    stage_.on_move().add<&TouchScroller::on_move>(this);
    stage_.on_release().add<&TouchScroller::on_release>(this);
    stage_.wheel().add<&TouchScroller::on_wheel>(this);
  } else {
    stage_.on_press().remove<&TouchScroller::on_press>(this);
    stage_.on_move().remove<&TouchScroller::on_move>(this);
    stage_.on_release().remove<&TouchScroller::on_release>(this);
    stage_.wheel().remove<&TouchScroller::on_wheel>(this);
  }
}

std::optional<Point> TouchScroller::to_window(Point stage_point) const {
  Node* c = content();
  if (c == nullptr) return std::nullopt;
  Matrix placed = c->matrix();
  if (const Node* parent = c->parent()) placed = parent->concatenated_matrix() * placed;
  const auto inv = placed.inverted();
  if (!inv) return std::nullopt;
  return inv->map(stage_point);
}

void TouchScroller::set_offset(double offset) {
  offset_ = std::clamp(offset, 0.0, max_offset_);
  if (Node* c = content()) c->set_scroll_y(offset_);
}

// ---- the finger ---------------------------------------------------------------------

void TouchScroller::on_press(const PointerEvent& e) {
  const auto p = to_window(e.stage);
  if (!p || !viewport_.contains(*p)) return;
  // A finger on a moving list catches it.
  stop_motion();
  tracking_ = true;
  dragging_ = false;
  press_y_ = p->y;
  velocity_.clear();
  velocity_.add(loop_.now_ms(), p->y);
}

void TouchScroller::on_move(const PointerEvent& e) {
  if (!tracking_) return;
  const auto p = to_window(e.stage);
  if (!p) return;
  velocity_.add(loop_.now_ms(), p->y);
  if (!dragging_) {
    const double dy = p->y - press_y_;
    // Within the slop the finger is still tapping and moves nothing.
    if (!beyond_tap_slop(dy)) return;
    // Start from where the slop was crossed, so the content does not jump.
    dragging_ = true;
    anchor_y_ = press_y_ + (dy > 0 ? kTapSlop : -kTapSlop);
    anchor_offset_ = offset_;
  }
  follow(p->y);
}

// The content moves with the finger and stops at both ends; a finger that turns back at an
// end moves it again at once.
void TouchScroller::follow(double y) {
  const double wanted = anchor_offset_ - (y - anchor_y_);
  set_offset(wanted);
  if (offset_ != wanted) {
    anchor_offset_ = offset_;
    anchor_y_ = y;
  }
}

void TouchScroller::on_release(const PointerEvent& e) {
  if (!tracking_) return;
  tracking_ = false;
  const auto p = to_window(e.stage);
  if (p) {
    velocity_.add(loop_.now_ms(), p->y);
    if (dragging_) follow(p->y);
  }
  const bool was_dragging = dragging_;
  dragging_ = false;
  if (!was_dragging) return;
  double v = -velocity_.velocity(loop_.now_ms());  // the content moves against the finger
  velocity_.clear();
  if (std::abs(v) < kMinFlingSpeed) return;
  v = std::clamp(v, -kMaxFlingSpeed, kMaxFlingSpeed);
  // Thrown at an end towards it: nothing to go to.
  if ((v < 0 && offset_ <= 0) || (v > 0 && offset_ >= max_offset_)) return;
  motion_ = Motion::kFling;
  fling_ = Fling(offset_, v, loop_.now_ms());
  start_frames();
}

// ---- the wheel ----------------------------------------------------------------------

void TouchScroller::on_wheel(const WheelEvent& e) {
  if (tracking_) return;  // the finger holds the content
  const auto p = to_window(e.stage);
  if (!p || !viewport_.contains(*p)) return;
  // Steps add up while one is under way, so a fast turn goes as far as its notches say.
  const double from = motion_ == Motion::kWheel ? wheel_target_ : offset_;
  const double target = std::clamp(from + e.dy * kWheelStep, 0.0, max_offset_);
  if (motion_ == Motion::kFling) stop_motion();
  if (target == offset_) {
    stop_motion();
    return;
  }
  wheel_target_ = target;
  if (motion_ != Motion::kWheel) {
    motion_ = Motion::kWheel;
    start_frames();
  }
}

// ---- frames -------------------------------------------------------------------------

void TouchScroller::start_frames() {
  last_frame_ms_ = loop_.now_ms();
  if (frame_ == 0) frame_ = loop_.add_frame_listener([this] { on_frame(); });
}

void TouchScroller::stop_motion() {
  motion_ = Motion::kNone;
  if (frame_ != 0) loop_.remove_frame_listener(frame_);
  frame_ = 0;
}

void TouchScroller::on_frame() {
  const int64_t now = loop_.now_ms();
  if (content() == nullptr) {
    stop_motion();
    return;
  }
  if (motion_ == Motion::kFling) {
    const double wanted = fling_.position(now);
    set_offset(wanted);
    // At an end, or slow enough to call it rest.
    if (offset_ != wanted || fling_.done(now)) stop_motion();
  } else if (motion_ == Motion::kWheel) {
    const double dt = static_cast<double>(now - last_frame_ms_);
    const double share = 1 - std::exp(-dt / kWheelTimeConstantMs);
    double next = offset_ + (wheel_target_ - offset_) * share;
    if (std::abs(wheel_target_ - next) < kWheelSnap) next = wheel_target_;
    set_offset(next);
    if (offset_ == wheel_target_) stop_motion();
  } else {
    stop_motion();
  }
  last_frame_ms_ = now;
}

}  // namespace kestrum
