#include "platform/display/touchable_point.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/display/stage.h"

namespace kestrum {

namespace {

// Samples across the visible box: a few to see whether anything covers it, then enough to
// find a strip a few pixels high under a header, few enough to stay quick on a long page.
constexpr int kCoarseSamples = 9;
constexpr int kSamples = 40;

// The part of the node's box that the stage and the scroll windows above it let show.
Rect visible_box(const Node& node) {
  Rect box = node.stage_bounds();
  if (box.empty()) box = {box.x, box.y, 1, 1};  // a node of no size: its place only
  box = box.intersected({0, 0, Stage::kWidth, Stage::kHeight});
  for (const Node* a = node.parent(); a != nullptr && !box.empty(); a = a->parent()) {
    const auto& window = a->scroll_window();
    if (!window) continue;
    Matrix placed = a->matrix();
    if (const Node* p = a->parent()) placed = p->concatenated_matrix() * placed;
    box = box.intersected(placed.map_rect(*window));
  }
  return box;
}

bool touches(Stage& stage, const Node& node, Point p) {
  const Node* hit = stage.hit_test(p);
  return hit == &node || node.is_ancestor_of(hit);
}

struct Samples {
  std::vector<Point> hits;
  Rect part;  // the cells of the hits, together
  bool all = true;
};

// Hit tests the centres of up to n × n cells of `box`.
Samples sample(Stage& stage, const Node& node, const Rect& box, int n) {
  const int nx = std::clamp(static_cast<int>(std::ceil(box.width)), 1, n);
  const int ny = std::clamp(static_cast<int>(std::ceil(box.height)), 1, n);
  const double cw = box.width / nx, ch = box.height / ny;
  Samples out;
  BoundsBuilder cells;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const Point p{box.x + cw * (i + 0.5), box.y + ch * (j + 0.5)};
      if (!touches(stage, node, p)) {
        out.all = false;
        continue;
      }
      out.hits.push_back(p);
      cells.add(Rect{box.x + cw * i, box.y + ch * j, cw, ch});
    }
  }
  out.part = cells.rect();
  return out;
}

}  // namespace

std::optional<Point> touchable_point(Stage& stage, const Node& node) {
  if (node.stage() != &stage || !node.shown()) return std::nullopt;
  const Rect box = visible_box(node);
  if (box.empty()) return std::nullopt;
  // Mostly nothing covers the node: a coarse look says so, and its centre will do.
  Samples coarse = sample(stage, node, box, kCoarseSamples);
  if (coarse.all && touches(stage, node, box.center())) return box.center();

  // Partly covered: find the part that can be touched, then its centre, or the touchable
  // sample nearest to that centre.
  const Samples fine = sample(stage, node, box, kSamples);
  if (fine.hits.empty()) return std::nullopt;
  const Point centre = fine.part.center();
  if (touches(stage, node, centre)) return centre;
  const auto nearest = std::min_element(fine.hits.begin(), fine.hits.end(), [&](Point a, Point b) {
    return std::hypot(a.x - centre.x, a.y - centre.y) < std::hypot(b.x - centre.x, b.y - centre.y);
  });
  return *nearest;
}

}  // namespace kestrum
