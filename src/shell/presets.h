#pragma once
#include "shell/tween_registry.h"

namespace kestrum {

class Loop;
class Node;

// The app's animation presets. Each starts its tweens on one node, in the order listed,
// and hands them to the registry; none stops or replaces a tween already running.
class Presets {
 public:
  static constexpr double kFadeSeconds = 0.5;
  static constexpr double kBounceScaleSeconds = 1.0;
  static constexpr double kMoveForwardSeconds = 1.0;

  Presets(Loop& loop, TweenRegistry& registry) : loop_(loop), registry_(registry) {}

  // alpha 0 → 1, 0.5 s, quintic ease-in.
  void fadeIn(Node& node);
  // alpha 1 → 0, 0.5 s, quintic ease-in.
  void fadeOut(Node& node);
  // alpha 0 → 1 (0.5 s, quintic ease-in), then scaleX and scaleY 0 → 1 (1 s, elastic).
  void bounce(Node& node);
  // x → x − distance, 1 s, quintic ease-out.
  void moving_forward(Node& node, double distance);
  // x → target_x over `duration_s`, quintic ease-out.
  void moving_back(Node& node, double target_x, double duration_s);

 private:
  enum class Property { kAlpha, kX, kScaleX, kScaleY };
  void start(Node& node, Property property, double from, double to, double duration_s, Ease ease);

  Loop& loop_;
  TweenRegistry& registry_;
};

}  // namespace kestrum
