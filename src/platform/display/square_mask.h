#pragma once
#include "platform/display/node.h"

namespace kestrum {

// Shows only a square of its children, centred on their bounds: of side `side`, or the
// largest square they hold when side is 0. Touches outside the square miss.
class SquareMask : public Node {
 public:
  explicit SquareMask(double side = 0) : side_(side) {}
  std::string_view kind() const override { return "mask"; }
  double side() const { return side_; }
  void set_side(double side);
  // The square in own coordinates (empty without children).
  Rect square() const;

 protected:
  std::optional<Rect> clip_box() const override;

 private:
  double side_;
};

}  // namespace kestrum
