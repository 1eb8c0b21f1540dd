#include "platform/tween.h"

namespace kestrum {

Tween::Tween(Loop& loop, Setter setter, double start, double end, double duration_s, Ease ease,
             WeakToken guard)
    : loop_(loop),
      setter_(std::move(setter)),
      start_(start),
      end_(end),
      duration_s_(duration_s),
      ease_(ease),
      guard_(std::move(guard)),
      guarded_(!guard_.expired()),
      started_ms_(loop.now_ms()) {
  set(start_);
  frame_id_ = loop_.add_frame_listener([this] { on_frame(); });
}

Tween::~Tween() {
  *alive_ = false;
  stop();
}

void Tween::stop() {
  if (frame_id_ != 0) loop_.remove_frame_listener(frame_id_);
  frame_id_ = 0;
}

void Tween::set(double v) {
  if (guarded_ && guard_.expired()) return;
  if (setter_) setter_(v);
}

void Tween::on_frame() {
  const double elapsed_s = static_cast<double>(loop_.now_ms() - started_ms_) / 1000.0;
  if (duration_s_ <= 0 || elapsed_s >= duration_s_) {
    set(end_);
    stop();
    auto alive = alive_;
    finished.emit(*this);
    (void)alive;
    return;
  }
  set(ease_value(ease_, elapsed_s / duration_s_, start_, end_ - start_, duration_s_));
}

}  // namespace kestrum
