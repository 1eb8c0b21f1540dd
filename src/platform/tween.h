#pragma once
#include <functional>
#include <optional>

#include "platform/ease.h"
#include "platform/loop.h"
#include "platform/signal.h"
#include "platform/weak.h"

namespace kestrum {

// Moves one numeric property from start to end over a duration of clock time.
// Creating it sets the start value at once; every frame sets the eased value; at the end
// it sets exactly the end value and emits `finished` once. When `guard` expires (the
// object animated is gone) the tween stops touching it but still runs to its end; without
// a guard the setter must stay valid as long as the tween.
class Tween {
 public:
  using Setter = std::function<void(double)>;

  Tween(Loop& loop, Setter setter, double start, double end, double duration_s, Ease ease,
        std::optional<WeakGuard> guard = std::nullopt);
  ~Tween();
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  Signal<Tween&> finished;

  bool running() const { return frame_id_ != 0; }
  // Stops without setting the end value and without `finished`.
  void stop();
  double start_value() const { return start_; }
  double end_value() const { return end_; }
  double duration_s() const { return duration_s_; }

 private:
  void on_frame();
  void set(double v);

  Loop& loop_;
  Setter setter_;
  double start_, end_, duration_s_;
  Ease ease_;
  std::optional<WeakGuard> guard_;
  int64_t started_ms_;
  FrameListenerId frame_id_ = 0;
};

}  // namespace kestrum
