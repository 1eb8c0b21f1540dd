/*
 * Keeps a tree of drawable nodes, where each node owns its children and holds a transform, a
 * scroll offset and redraw flags. Coordinates go up through content_matrix(), node by node, to the
 * root; bounds are gathered down the same tree by bounds_into(). A setter that changes the
 * transform or visibility ends in invalidate_placement(), which flags the node and lets
 * mark_ancestors() flag the nodes above, drop their kept pixels and notify the stage. A flagged
 * node does not report again until its flags are cleared, so insertion sets them by hand.
 */
#include "platform/display/node.h"
#include "platform/display/assign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/display/raster_cache.h"
#include "platform/display/stage.h"

namespace kestrum {

namespace {

// Degrees per radian: rotation_ is kept in degrees, so it is divided by this before the
// trigonometry and multiplied on the way back.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// Brings an angle into (-pi, pi] by whole turns; -pi itself becomes pi.
double normalized_angle(double r) {
  while (r > std::numbers::pi) r -= 2 * std::numbers::pi;
  while (r <= -std::numbers::pi) r += 2 * std::numbers::pi;
  return r;
}

}  // namespace

// Without a current node the stage point is returned as it is.
Point PointerEvent::local() const {
  return current ? current->global_to_local(stage) : stage;
}

Node::Node() = default;

Node::~Node() = default;

void Node::set_x(double v) {
  if (assign(x_, v)) invalidate_placement();
}

void Node::set_y(double v) {
  if (assign(y_, v)) invalidate_placement();
}

void Node::set_position(double x, double y) {
  if (x_ == x && y_ == y) return;
  x_ = x;
  y_ = y;
  invalidate_placement();
}

void Node::set_scale_x(double v) {
  if (assign(scale_x_, v)) invalidate_placement();
}

void Node::set_scale_y(double v) {
  if (assign(scale_y_, v)) invalidate_placement();
}

void Node::set_scale(double v) {
  if (scale_x_ == v && scale_y_ == v) return;
  scale_x_ = scale_y_ = v;
  invalidate_placement();
}

void Node::set_rotation(double degrees) {
  if (assign(rotation_, degrees)) invalidate_placement();
}

// The x axis is turned by the rotation and the y axis by rotation plus shear, so zero shear keeps
// them at right angles. A node with neither skips the trigonometry and gets its scales back
// exactly.
Matrix Node::matrix() const {
  if (rotation_ == 0 && shear_ == 0) return {scale_x_, 0, 0, scale_y_, x_, y_};
  const double r = rotation_ / kDegrees;
  const double ry = r + shear_;
  return {scale_x_ * std::cos(r),
          scale_x_ * std::sin(r),
          -scale_y_ * std::sin(ry),
          scale_y_ * std::cos(ry),
          x_,
          y_};
}

// Reads each scale as the length of an axis and each angle from that axis's direction; matrix()
// puts them together again. For a = 1, d = -1 and b = c = 0 the angles differ by half a turn,
// which ends as scale_y_ -1 and shear 0.
void Node::set_matrix(const Matrix& m) {
  x_ = m.tx;
  y_ = m.ty;
  scale_x_ = std::hypot(m.a, m.b);
  scale_y_ = std::hypot(m.c, m.d);
  const double ry = std::atan2(-m.c, m.d);
  // An x axis of zero length has no direction, so the y axis gives the rotation and the shear
  // comes out as 0.
  const double r = scale_x_ != 0 ? std::atan2(m.b, m.a) : ry;
  double shear = normalized_angle(ry - r);
  // A mirrored y axis reads as a negative y scale rather than a half-turn shear.
  if (std::abs(shear) > std::numbers::pi / 2) {
    scale_y_ = -scale_y_;
    shear = normalized_angle(shear - std::numbers::pi);
  }
  // Rounding in atan2 can leave a tiny shear, which would keep matrix() off its short path.
  if (std::abs(shear) < 1e-12) shear = 0;
  rotation_ = r * kDegrees;
  shear_ = shear;
  invalidate_placement();
}

void Node::set_alpha(double v) {
  if (assign(alpha_, v)) invalidate_placement();
}

void Node::set_visible(bool v) {
  if (assign(visible_, v)) invalidate_placement();
}

// ---- bounds -------------------------------------------------------------------------

// `to_space` maps this node's own (scrolled) coordinates; `own_window` cuts the result to the
// node's scroll window, which local_bounds() leaves out.
void Node::bounds_into(const Matrix& to_space, BoundsBuilder& out, bool own_window) const {
  // With a scroll window everything is first gathered in `whole` and cut at the end; otherwise it
  // goes straight to `out`.
  const bool cut = own_window && scroll_window_.has_value();
  BoundsBuilder whole;
  BoundsBuilder& all = cut ? whole : out;
  if (auto own = content_bounds()) all.add(to_space.map_rect(*own));
  if (!children_.empty()) {
    // The clip box limits the children only; the node's own drawing was added above without it.
    const auto clip = clip_box();
    BoundsBuilder inner;
    BoundsBuilder& target = clip ? inner : all;
    for (const auto& child : children_) {
      // Hidden or collapsed to nothing: draws nothing, so takes no room.
      if (!child->visible_ || !child->matrix().invertible()) continue;
      child->bounds_into(to_space * child->content_matrix(), target, true);
    }
    if (clip && inner.has_any()) {
      const Rect r = inner.rect().intersected(to_space.map_rect(*clip));
      if (!r.empty()) all.add(r);
    }
  }
  if (cut && whole.has_any()) {
    const Rect& w = *scroll_window_;
    // The viewport is given in unscrolled coordinates while to_space takes scrolled ones, hence
    // the added scroll_y_. With y = 0, height 100 and scroll 30 the box is 30..130, which
    // content_matrix() moves back to 0..100.
    const Rect r =
        whole.rect().intersected(to_space.map_rect({w.x, w.y + scroll_y_, w.width, w.height}));
    if (!r.empty()) out.add(r);
  }
}

// Goes up to the root and down again through the inverse of `space`. If that has no inverse,
// everything lands on (0, 0). A node with nothing to show gives an empty box at its origin.
Rect Node::bounds_in(const Node* space) const {
  Matrix to_space = concatenated_matrix();
  if (space) {
    auto inv = space->concatenated_matrix().inverted();
    to_space = inv ? *inv * to_space : Matrix{0, 0, 0, 0, 0, 0};
  }
  BoundsBuilder b;
  bounds_into(to_space, b, true);
  if (!b.has_any()) {
    const Point origin = to_space.map({0, 0});
    return {origin.x, origin.y, 0, 0};
  }
  return b.rect();
}

Rect Node::bounds() const {
  BoundsBuilder b;
  bounds_into(content_matrix(), b, true);
  if (!b.has_any()) return {x_, y_, 0, 0};
  return b.rect();
}

Rect Node::local_bounds() const {
  BoundsBuilder b;
  bounds_into(Matrix{}, b, false);
  return b.rect();
}

Rect Node::stage_bounds() const {
  return bounds_in(nullptr);
}

// Scales so that the bounds in the parent take `size` along one axis. Of the two own axes,
// the one that lies more along that parent axis is scaled; the other scale and the rotation
// stay. Working from the unscaled bounds lets a collapsed node grow back.
void Node::scale_to_size(double size, bool horizontal) {
  // Unscaled and not cut to the scroll window, so the result does not depend on the current
  // scales.
  const Rect own = local_bounds();
  const double r = rotation_ / kDegrees;
  const double cos_r = std::abs(std::cos(r)), sin_r = std::abs(std::sin(r));
  // How much one unit of each scale adds to the parent extent.
  const double from_x = own.width * (horizontal ? cos_r : sin_r);
  // For a 100 by 50 box turned 90 degrees, the width comes from the y scale: from_x is about 0 and
  // from_y is 50, so a width of 200 gives a y scale of 4.
  const double from_y = own.height * (horizontal ? sin_r : cos_r);
  if (!std::isfinite(size) || (from_x < 1e-9 && from_y < 1e-9)) return;
  const bool use_x = from_x >= from_y;
  // The part of the extent that the other axis takes at its present scale. When it already exceeds
  // `size`, the result stops at 0 instead of turning negative.
  const double rest = use_x ? std::abs(scale_y_) * from_y : std::abs(scale_x_) * from_x;
  double s = std::max(0.0, (size - rest) / (use_x ? from_x : from_y));
  double& scale = use_x ? scale_x_ : scale_y_;
  // Keeps a mirrored node mirrored.
  if (scale < 0) s = -s;
  if (assign(scale, s)) invalidate_placement();
}

void Node::set_width(double w) {
  scale_to_size(w, true);
}
void Node::set_height(double h) {
  scale_to_size(h, false);
}

// ---- scroll window ------------------------------------------------------------------

void Node::set_scroll_window(std::optional<Rect> viewport) {
  if (scroll_window_ == viewport) return;
  scroll_window_ = viewport;
  // The offset has no meaning without a window, and content_matrix() would go on applying it.
  if (!viewport) scroll_y_ = 0;
  invalidate_placement();
}

void Node::set_scroll_y(double y) {
  if (!scroll_window_ || !std::isfinite(y)) return;
  if (assign(scroll_y_, y)) invalidate_placement();
}

// The scroll shift is applied before the node's own scale and rotation, so it counts in own units:
// scroll 30 at y scale 2 moves the content 60 up in the parent.
Matrix Node::content_matrix() const {
  Matrix m = matrix();
  if (scroll_y_ != 0) m = m * Matrix::translation(0, -scroll_y_);
  return m;
}

// ---- coordinates --------------------------------------------------------------------

Matrix Node::concatenated_matrix() const {
  Matrix m = content_matrix();
  // Each parent goes on the left, so the node's own transform is applied first and the root's
  // last.
  for (const Node* p = parent_; p; p = p->parent_) m = p->content_matrix() * m;
  return m;
}

Point Node::local_to_global(Point p) const {
  return concatenated_matrix().map(p);
}

// A node collapsed to zero scale has no inverse; each point then maps to (0, 0).
Point Node::global_to_local(Point p) const {
  auto inv = concatenated_matrix().inverted();
  return inv ? inv->map(p) : Point{0, 0};
}

// ---- tree ---------------------------------------------------------------------------

int Node::child_index(const Node* child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == child) return static_cast<int>(i);
  return -1;
}

void Node::insert_child(std::unique_ptr<Node> child, size_t index) {
  if (!child) return;
  // The stage keeps its top layer above everything added later.
  if (is_stage_) index = static_cast<Stage*>(this)->child_slot(index, nullptr);
  child->parent_ = this;
  Node* raw = child.get();
  children_.insert(
      children_.begin() + static_cast<std::ptrdiff_t>(std::min(index, children_.size())),
      std::move(child));
  // Set directly because a new node is already dirty, and invalidate_placement() would return
  // before telling its new ancestors.
  raw->dirty_ = true;
  raw->child_dirty_ = true;
  raw->memo_.stable_draws = 0;
  raw->mark_ancestors();
  if (Stage* s = stage()) raw->tell_joined(*s);
}

// Parents are told before their children. A child's joined_stage() must not add or remove
// siblings, as the loop walks the live list.
void Node::tell_joined(Stage& stage) {
  joined_stage(stage);
  for (const auto& c : children_) c->tell_joined(stage);
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
  const int i = child_index(child);
  if (i < 0) return nullptr;
  // Called while the child is still linked, so the stage can still follow its parents.
  if (Stage* s = stage()) s->subtree_removed(child);
  std::unique_ptr<Node> out = std::move(children_[static_cast<size_t>(i)]);
  children_.erase(children_.begin() + i);
  out->parent_ = nullptr;
  child_dirty_ = true;
  mark_ancestors();
  return out;
}

std::unique_ptr<Node> Node::remove_from_parent() {
  return parent_ ? parent_->remove_child(this) : nullptr;
}

// Goes through remove_child() so that the stage hears of each one; dropping the returned pointer
// destroys the child.
void Node::remove_all_children() {
  while (!children_.empty()) remove_child(children_.back().get());
}

// The index is the place after the move: in A, B, C, moving A to 2 gives B, C, A.
void Node::set_child_index(Node* child, size_t index) {
  const int i = child_index(child);
  if (i < 0) return;
  index = std::min(index, children_.size() - 1);
  if (is_stage_) index = static_cast<Stage*>(this)->child_slot(index, child);
  if (static_cast<size_t>(i) == index) return;
  auto owned = std::move(children_[static_cast<size_t>(i)]);
  children_.erase(children_.begin() + i);
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
  child->invalidate_placement();
}

void Node::raise_to_front() {
  if (parent_) parent_->set_child_index(this, parent_->children_.size() - 1);
}

bool Node::is_ancestor_of(const Node* other) const {
  for (const Node* p = other ? other->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

Node* Node::child_by_name(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// A child is checked before its own subtree, and that subtree before the next sibling. The node
// itself is not considered.
Node* Node::find_descendant(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Node* found = c->find_descendant(name)) return found;
  }
  return nullptr;
}

// Appends in the same order as find_descendant() and leaves what `out` already holds.
void Node::find_all(std::string_view name, std::vector<Node*>& out) const {
  for (const auto& c : children_) {
    if (c->name_ == name) out.push_back(c.get());
    c->find_all(name, out);
  }
}

Node* Node::root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

const Node* Node::root() const {
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

Stage* Node::stage() const {
  const Node* r = root();
  return r->is_stage_ ? static_cast<Stage*>(const_cast<Node*>(r)) : nullptr;
}

// The loop stops at the root, which must be a visible stage.
bool Node::shown() const {
  const Node* n = this;
  for (; n->parent_; n = n->parent_)
    if (!n->visible_) return false;
  return n->is_stage_ && n->visible_;
}

bool Node::worth_caching(const Matrix& /*device*/) const {
  return children_.size() >= 2 || (children_.size() == 1 && !children_[0]->children_.empty());
}

// Made on first request, so a node nobody listens to carries only null pointers.
PointerSignal& Node::signal(std::unique_ptr<PointerSignal>& slot) {
  if (!slot) slot = std::make_unique<PointerSignal>();
  return *slot;
}

// ---- redraw bookkeeping -------------------------------------------------------------

void Node::invalidate() {
  // Runs even when the node is already dirty, where the next call returns at once.
  forget_drawing();
  invalidate_placement();
}

void Node::invalidate_placement() {
  if (dirty_) return;  // already waiting for the next frame (or never drawn)
  dirty_ = true;
  mark_ancestors();
}

void Node::forget_drawing() {
  if (raster_) raster_->release();
  memo_.stable_draws = 0;
}

// Ancestors draw this node as part of theirs, so their cached pixels go too. Caches are
// only built for nodes without flags, so a flagged ancestor has none left to drop.
void Node::mark_ancestors() {
  Node* n = this;
  while (n->parent_) {
    n = n->parent_;
    // The stage is exempt so that node_changed() runs each time the walk reaches it, even if its
    // flag is already set.
    if (n->child_dirty_ && !n->is_stage_) return;  // the walk already went up from here
    n->child_dirty_ = true;
    n->forget_drawing();
  }
  if (n->is_stage_) static_cast<Stage*>(n)->node_changed();
}

}  // namespace kestrum
