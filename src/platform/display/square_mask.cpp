/*
 * Works out the square afresh from the visible children's bounds at each call and gives it to the
 * node as its clip.
 */
#include "platform/display/square_mask.h"
#include "platform/display/assign.h"

#include <algorithm>

namespace kestrum {

void SquareMask::set_side(double side) {
  if (assign(side_, side)) invalidate();
}

Rect SquareMask::square() const {
  BoundsBuilder kids;
  for (const auto& child : children())
    if (child->visible()) kids.add(child->bounds());
  if (!kids.has_any()) return {};
  const Rect r = kids.rect();
  // Children spanning 300 by 200 give 200 when no side is set.
  const double side = side_ > 0 ? side_ : std::min(r.width, r.height);
  const Point c = r.center();
  return {c.x - side / 2, c.y - side / 2, side, side};
}

std::optional<Rect> SquareMask::clip_box() const {
  return square();
}

}  // namespace kestrum
