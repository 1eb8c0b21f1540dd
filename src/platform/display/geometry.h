#pragma once
#include <optional>

namespace kestrum {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// An axis-aligned rectangle; width or height 0 is an empty box that still has a place.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double left() const { return x; }
  double top() const { return y; }
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  Point center() const { return {x + width / 2, y + height / 2}; }
  bool empty() const { return width <= 0 || height <= 0; }
  bool contains(Point p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  bool intersects(const Rect& o) const {
    return !empty() && !o.empty() && o.x < right() && x < o.right() && o.y < bottom() &&
           y < o.bottom();
  }
  Rect inflated(double by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
  Rect intersected(const Rect& o) const;
  // The box around both; an empty operand with no area is ignored.
  Rect united(const Rect& o) const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Whole device pixels, as windows and pictures count them.
struct IntRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const IntRect&, const IntRect&) = default;
};

// A size in whole pixels (a picture's, a window's).
struct PixelSize {
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Grows a box point by point; stays "none" until the first point.
class BoundsBuilder {
 public:
  void add(Point p);
  void add(const Rect& r);
  bool has_any() const { return any_; }
  Rect rect() const;

 private:
  bool any_ = false;
  double min_x_ = 0, min_y_ = 0, max_x_ = 0, max_y_ = 0;
};

// A 2D affine transform mapping (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
// translate/rotate/scale append: the new step applies after what the matrix already does.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Matrix identity() { return {}; }
  static Matrix translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  static Matrix rotation(double radians);
  static Matrix scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

  Matrix& translate(double dx, double dy);
  Matrix& rotate(double radians);
  Matrix& scale(double s) { return scale(s, s); }
  Matrix& scale(double sx, double sy);
  // Appends `then`: the result first does this matrix, then `then`.
  Matrix& concat(const Matrix& then);
  // `outer * inner`: first inner, then outer.
  friend Matrix operator*(const Matrix& outer, const Matrix& inner);

  double determinant() const { return a * d - b * c; }
  bool invertible() const;
  std::optional<Matrix> inverted() const;
  Point map(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Point map_vector(Point v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // The box around the mapped corners of `r`.
  Rect map_rect(const Rect& r) const;
  bool axis_aligned() const { return b == 0 && c == 0; }
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

}  // namespace kestrum
