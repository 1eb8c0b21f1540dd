/*
 * Checks how affine matrices chain, invert and turn about a point, and whether a node can take one
 * apart. Results are mostly compared by where sample points land, within 1e-9 because rotations
 * round. The node test goes from matrix to node properties and back.
 */
#include "platform/display/geometry.h"

#include <gtest/gtest.h>

#include <numbers>

#include "platform/display/container.h"

namespace kestrum {
namespace {

constexpr double kPi = std::numbers::pi;

void expect_near(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

TEST(Matrix, AppendedStepsApplyAfterWhatIsThere) {
  Matrix m;
  m.scale(2).translate(10, 0).rotate(kPi / 2);
  // (1, 0) -> scale (2, 0) -> move (12, 0) -> quarter turn clockwise on screen (0, 12).
  expect_near(m.map({1, 0}), {0, 12});
  Matrix n;
  n.scale(3, 0.5);
  expect_near(n.map({2, 4}), {6, 2});
}

TEST(Matrix, InverseUndoesAndSingularHasNone) {
  Matrix m;
  m.rotate(0.7).scale(1.5, 0.25).translate(-3, 8);
  auto inv = m.inverted();
  ASSERT_TRUE(inv);
  expect_near(inv->map(m.map({5, -2})), {5, -2});
  EXPECT_FALSE(Matrix::scaling(1, 0).inverted());
}

TEST(Matrix, TurnAboutAPointKeepsThatPoint) {
  // The framing gesture's step: translate(-c), rotate, scale, translate(c).
  const Point c{120, 80};
  Matrix m = Matrix::translation(30, 40);
  // The point that ends at c starts at (90, 40): the first translation puts it at (120, 80), the
  // shift by -c at the origin, where turning and scaling leave it.
  m.translate(-c.x, -c.y).rotate(0.4).scale(2).translate(c.x, c.y);
  expect_near(m.map(Matrix::translation(30, 40).inverted()->map(c)), c);
}

TEST(Matrix, NodeTakesAMatrixApartAndBackTogether) {
  struct Case {
    double sx, sy, degrees;
  } cases[] = {{1, 1, 0}, {2, 0.5, 30}, {1, 1, -135}, {0.3, 3, 170}, {-1, 1, 0}};
  for (const Case& c : cases) {
    Matrix m = Matrix::scaling(c.sx, c.sy);
    m.rotate(c.degrees * kPi / 180).translate(7, -9);
    Container node;
    node.set_matrix(m);
    const Matrix back = node.matrix();
    // Points are compared, not scales and angles, since a mirror has two forms: scale (-1, 1)
    // equals scale (1, -1) turned 180 degrees.
    for (Point p : {Point{1, 0}, Point{0, 1}, Point{3, 4}}) expect_near(back.map(p), m.map(p));
  }
  Container plain;
  plain.set_matrix(Matrix::scaling(2, 3).translate(5, 6));
  EXPECT_DOUBLE_EQ(plain.x(), 5);
  EXPECT_DOUBLE_EQ(plain.scale_x(), 2);
  EXPECT_DOUBLE_EQ(plain.scale_y(), 3);
  EXPECT_DOUBLE_EQ(plain.rotation(), 0);
}

}  // namespace
}  // namespace kestrum
