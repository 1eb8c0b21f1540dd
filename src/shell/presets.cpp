/*
 * Each preset is a thin call into start, which picks the setter for one node property, builds a
 * tween on the shared loop and hands it to the registry. The registry owns the tween from then on,
 * so nothing is kept here and a preset returns before its motion is over.
 */
#include "shell/presets.h"

#include "platform/display/node.h"

namespace kestrum {

void Presets::start(Node& node, Property property, double from, double to, double duration_s,
                    Ease ease) {
  Node* target = &node;
  Tween::Setter setter;
  switch (property) {
    case Property::kAlpha:
      setter = [target](double v) { target->set_alpha(v); };
      break;
    case Property::kX:
      setter = [target](double v) { target->set_x(v); };
      break;
    case Property::kScaleX:
      setter = [target](double v) { target->set_scale_x(v); };
      break;
    case Property::kScaleY:
      setter = [target](double v) { target->set_scale_y(v); };
      break;
  }
  // The node's weak pointer stops the tween touching a node that was dropped mid-flight.
  registry_.add(std::make_unique<Tween>(loop_, std::move(setter), from, to, duration_s, ease,
                                        node.weak_ptr()));
}

void Presets::fadeIn(Node& node) {
  start(node, Property::kAlpha, 0, 1, kFadeSeconds, Ease::kQuinticIn);
}

void Presets::fadeOut(Node& node) {
  start(node, Property::kAlpha, 1, 0, kFadeSeconds, Ease::kQuinticIn);
}

void Presets::bounce(Node& node) {
  // All three tweens start together. The fade ends at 0.5 s and the scales at 1 s, so the node is
  // fully opaque for the second half.
  start(node, Property::kAlpha, 0, 1, kFadeSeconds, Ease::kQuinticIn);
  start(node, Property::kScaleX, 0, 1, kBounceScaleSeconds, Ease::kElasticOut);
  start(node, Property::kScaleY, 0, 1, kBounceScaleSeconds, Ease::kElasticOut);
}

void Presets::moving_forward(Node& node, double distance) {
  // The start is read from the node at the call, so a slide begun elsewhere goes on from there: x
  // 480 with distance 480 runs to 0, and a negative distance moves right.
  start(node, Property::kX, node.x(), node.x() - distance, kMoveForwardSeconds, Ease::kQuinticOut);
}

void Presets::moving_back(Node& node, double target_x, double duration_s) {
  start(node, Property::kX, node.x(), target_x, duration_s, Ease::kQuinticOut);
}

}  // namespace kestrum
