/*
 * Steps a value by the loop's clock: the constructor registers a frame listener whose id doubles
 * as the running flag until stop() clears it. Progress comes from time elapsed since construction,
 * not from counting frames, so a late frame jumps ahead and the duration holds.
 */
#include "platform/tween.h"

namespace kestrum {

Tween::Tween(Loop& loop, Setter setter, double start, double end, double duration_s, Ease ease,
             std::optional<WeakGuard> guard)
    : loop_(loop),
      setter_(std::move(setter)),
      start_(start),
      end_(end),
      duration_s_(duration_s),
      ease_(ease),
      guard_(std::move(guard)),
      started_ms_(loop.now_ms()) {
  set(start_);
  frame_id_ = loop_.add_frame_listener([this] { on_frame(); });
}

Tween::~Tween() {
  stop();
}

void Tween::stop() {
  if (frame_id_ != 0) loop_.remove_frame_listener(frame_id_);
  frame_id_ = 0;
}

void Tween::set(double v) {
  if (guard_ && guard_->expired()) return;
  if (setter_) setter_(v);
}

void Tween::on_frame() {
  const double elapsed_s = static_cast<double>(loop_.now_ms() - started_ms_) / 1000.0;
  if (duration_s_ <= 0 || elapsed_s >= duration_s_) {
    set(end_);
    // Stopping before the emit lets handlers of finished see running() as false.
    stop();
    finished.emit(*this);
    return;
  }
  set(ease_value(ease_, elapsed_s / duration_s_, start_, end_ - start_, duration_s_));
}

}  // namespace kestrum
