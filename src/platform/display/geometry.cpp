/*
 * Implements the rectangle, bounding-box and affine matrix arithmetic. Mapping a rectangle feeds
 * its transformed corners through BoundsBuilder, and the appending matrix steps go through concat,
 * except translate, which adjusts the offsets directly.
 */
#include "platform/display/geometry.h"

#include <algorithm>
#include <cmath>

namespace kestrum {

Rect Rect::intersected(const Rect& o) const {
  const double l = std::max(x, o.x), t = std::max(y, o.y);
  const double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
  // Boxes that only touch count as disjoint: spans 0..10 and 10..20 give l = r = 10 and so a
  // zero-size result.
  if (r <= l || b <= t) return {l, t, 0, 0};
  return {l, t, r - l, b - t};
}

Rect Rect::united(const Rect& o) const {
  if (o.empty()) return *this;
  if (empty()) return o;
  const double l = std::min(x, o.x), t = std::min(y, o.y);
  return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
}

void BoundsBuilder::add(Point p) {
  if (!any_) {
    min_x_ = max_x_ = p.x;
    min_y_ = max_y_ = p.y;
    any_ = true;
    return;
  }
  min_x_ = std::min(min_x_, p.x);
  max_x_ = std::max(max_x_, p.x);
  min_y_ = std::min(min_y_, p.y);
  max_y_ = std::max(max_y_, p.y);
}

void BoundsBuilder::add(const Rect& r) {
  // Two opposite corners are enough, since the box is axis-aligned.
  add(Point{r.x, r.y});
  add(Point{r.right(), r.bottom()});
}

Rect BoundsBuilder::rect() const {
  if (!any_) return {};
  return {min_x_, min_y_, max_x_ - min_x_, max_y_ - min_y_};
}

Matrix Matrix::rotation(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

Matrix operator*(const Matrix& o, const Matrix& i) {
  return {o.a * i.a + o.c * i.b, o.b * i.a + o.d * i.b,          o.a * i.c + o.c * i.d,
          o.b * i.c + o.d * i.d, o.a * i.tx + o.c * i.ty + o.tx, o.b * i.tx + o.d * i.ty + o.ty};
}

Matrix& Matrix::concat(const Matrix& then) {
  // The later step is the outer factor: translating by 5 and then scaling by 2 takes x = 1 to 12,
  // not 7.
  return *this = then * *this;
}

Matrix& Matrix::translate(double dx, double dy) {
  tx += dx;
  ty += dy;
  return *this;
}

Matrix& Matrix::rotate(double radians) {
  return concat(rotation(radians));
}

Matrix& Matrix::scale(double sx, double sy) {
  return concat(scaling(sx, sy));
}

bool Matrix::invertible() const {
  const double det = determinant();
  return std::isfinite(det) && det != 0;
}

std::optional<Matrix> Matrix::inverted() const {
  if (!invertible()) return std::nullopt;
  const double det = determinant();
  Matrix m{d / det, -b / det, -c / det, a / det, 0, 0};
  // The offset is undone through the inverted linear part: scale 2 with tx 10 gives scale 0.5 with
  // tx -5, which takes 10 back to 0.
  m.tx = -(m.a * tx + m.c * ty);
  m.ty = -(m.b * tx + m.d * ty);
  return m;
}

Rect Matrix::map_rect(const Rect& r) const {
  BoundsBuilder box;
  // All four corners are needed, because under rotation or skew any of them can be the extreme
  // one.
  box.add(map({r.x, r.y}));
  box.add(map({r.right(), r.y}));
  box.add(map({r.x, r.bottom()}));
  box.add(map({r.right(), r.bottom()}));
  return box.rect();
}

}  // namespace kestrum
