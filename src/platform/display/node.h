#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/display/geometry.h"
#include "platform/display/raster_cache.h"
#include "platform/signal.h"
#include "platform/weak.h"

namespace kestrum {

class Node;
class Stage;
struct PaintContext;

// A finger that has moved no farther than this up or down since its press (stage pixels)
// still taps; past it, it drags and the content scrolls. Sideways movement does not count:
// the content only scrolls vertically. 5 px is still a tap, 6 px is a drag.
inline constexpr double kTapSlop = 5;
inline bool beyond_tap_slop(double dy) {
  return dy > kTapSlop || dy < -kTapSlop;
}

// One pointer event as a listener sees it.
struct PointerEvent {
  Point stage;              // where the pointer is, in stage coordinates
  Node* target = nullptr;   // the topmost touchable node under the pointer
  Node* current = nullptr;  // the node whose listeners are running (bubbling up from target)
  // The pointer in `current`'s own coordinates.
  Point local() const;
};

using PointerSignal = Signal<const PointerEvent&>;

// The base of everything on the stage. A node owns its children; children are kept in
// stacking order (the last one is drawn on top and is hit first).
class Node {
 public:
  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // "container", "shape", "text", "input", "bitmap", "button", "svg", "mask", "icon", "stage".
  virtual std::string_view kind() const = 0;
  // What a text-bearing node shows (an input's real text, not its mask); empty otherwise.
  virtual std::string text() const { return {}; }
  // False for a dimmed button; everything else is enabled.
  virtual bool enabled() const { return true; }

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  // Transform, relative to the parent: scale, then rotate (degrees, clockwise on screen),
  // then move to (x, y).
  double x() const { return x_; }
  double y() const { return y_; }
  double scale_x() const { return scale_x_; }
  double scale_y() const { return scale_y_; }
  double rotation() const { return rotation_; }
  void set_x(double v);
  void set_y(double v);
  void set_position(double x, double y);
  void set_scale_x(double v);
  void set_scale_y(double v);
  void set_scale(double v);
  void set_rotation(double degrees);
  // The whole transform as one matrix; setting one takes it apart into the properties above
  // (a sheared matrix keeps its shear).
  Matrix matrix() const;
  void set_matrix(const Matrix& m);

  double alpha() const { return alpha_; }
  void set_alpha(double v);
  bool visible() const { return visible_; }
  void set_visible(bool v);
  // A node that is not touchable is passed over by hit testing; its children still count.
  bool touchable() const { return touchable_; }
  void set_touchable(bool v) { touchable_ = v; }
  // When false, a hit anywhere inside makes this node the target (if touchable), or passes
  // over the whole subtree (if not).
  bool touch_children() const { return touch_children_; }
  void set_touch_children(bool v) { touch_children_ = v; }

  // Bounds: the box around the node's own drawing and its visible children's.
  // In the parent's coordinates (what width/height report):
  Rect bounds() const;
  // In the node's own coordinates:
  Rect local_bounds() const;
  // In stage coordinates (through every ancestor's transform):
  Rect stage_bounds() const;
  // In another node's coordinates (nullptr = the root's).
  Rect bounds_in(const Node* space) const;

  // Width and height of bounds(). Setting them scales the node so that its bounds take that
  // size (0 collapses it; setting the size again restores it). Text boxes set their box.
  double width() const { return bounds().width; }
  double height() const { return bounds().height; }
  virtual void set_width(double w);
  virtual void set_height(double h);

  // A scroll window: the node's own drawing and its children are drawn and hit scroll_y()
  // higher than its place and only inside `viewport` (in the node's unscrolled coordinates:
  // where its own drawing sits at scroll 0). x and y stay. Moving the window is a placement
  // change: the pixels kept of the children stay usable. nullopt removes the window (and
  // the offset). Own coordinates (local_to_global, children, hit testing) are the scrolled
  // ones; bounds() and stage_bounds() are cut to the viewport, local_bounds() is not.
  void set_scroll_window(std::optional<Rect> viewport);
  const std::optional<Rect>& scroll_window() const { return scroll_window_; }
  double scroll_y() const { return scroll_y_; }
  // Ignored while the node has no scroll window.
  void set_scroll_y(double y);
  // The transform from this node's own (scrolled) coordinates to its parent's.
  Matrix content_matrix() const;

  // Node to root and back.
  Matrix concatenated_matrix() const;
  Point local_to_global(Point p) const;
  Point global_to_local(Point p) const;

  // The tree.
  Node* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  size_t num_children() const { return children_.size(); }
  Node* child_at(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // The index of a child, or -1.
  int child_index(const Node* child) const;

  template <class T>
  T* add_child(std::unique_ptr<T> child) {
    return add_child_at(std::move(child), children_.size());
  }
  // Inserts at `index` (clamped to the end); a child that has a parent is moved.
  template <class T>
  T* add_child_at(std::unique_ptr<T> child, size_t index) {
    static_assert(std::is_base_of_v<Node, T>);
    T* raw = child.get();
    insert_child(std::unique_ptr<Node>(std::move(child)), index);
    return raw;
  }
  // Makes and adds a child in one go.
  template <class T, class... Args>
  T* emplace_child(Args&&... args) {
    return add_child(std::make_unique<T>(std::forward<Args>(args)...));
  }
  // Hands the child back; nullptr when it is not a child of this node.
  std::unique_ptr<Node> remove_child(Node* child);
  // Hands this node back from its parent; nullptr when it has none.
  std::unique_ptr<Node> remove_from_parent();
  void remove_all_children();
  void set_child_index(Node* child, size_t index);
  // Moves this node to the top of its parent's stacking order.
  void raise_to_front();
  bool is_ancestor_of(const Node* other) const;

  // Lookup by name: a direct child; the first in depth-first order; every one.
  Node* child_by_name(std::string_view name) const;
  Node* find_descendant(std::string_view name) const;
  void find_all(std::string_view name, std::vector<Node*>& out) const;
  template <class T>
  T* find_as(std::string_view name) const {
    return dynamic_cast<T*>(find_descendant(name));
  }

  Node* root();
  const Node* root() const;
  // The stage this node is on, or nullptr.
  Stage* stage() const;
  bool on_stage() const { return stage() != nullptr; }
  // Visible itself, every ancestor visible, and on a stage.
  bool shown() const;

  // Pointer listeners (keyed; see Signal). Press and release bubble from the target up to
  // the stage; a tap goes to the deepest node that got both the press and the release.
  PointerSignal& on_press() { return signal(press_); }
  PointerSignal& on_release() { return signal(release_); }
  PointerSignal& on_tap() { return signal(tap_); }

  // Turns null when this node is destroyed.
  WeakPtr<Node> weak_ptr() const { return weak_.get_weak_ptr(); }

  // Marks the node's own drawing as changed so the next frame draws it again; subclasses
  // call it when their content changes.
  void invalidate();
  // Marks only its place as changed (position, scale, turn, opacity, visibility): what it
  // draws stays the same, so pixels kept of its subtree stay usable.
  void invalidate_placement();

 protected:
  // Draws the node's own content in its own coordinates (children are drawn after).
  virtual void paint(PaintContext& /*context*/) const {}
  // The box around the node's own drawing in its own coordinates; none for a pure container.
  virtual std::optional<Rect> content_bounds() const { return std::nullopt; }
  // Whether a point (own coordinates) hits the node's own drawing.
  virtual bool hit_self(Point /*local*/) const { return false; }
  // Clips children and hit testing to this box (own coordinates), if any.
  virtual std::optional<Rect> clip_box() const { return std::nullopt; }
  // Whether this node's own pointer listeners run (events still bubble past it).
  virtual bool takes_pointer_events() const { return true; }
  // The stage tells a node that a press started (true) or ended (false) on it or inside it.
  virtual void set_pressed(bool /*down*/) {}
  // Opacity this node applies to itself and its subtree on top of alpha() (a dimmed button).
  virtual double alpha_factor() const { return 1.0; }
  // A box (own coordinates) that the node's own drawing covers with opaque pixels, so that
  // whatever lies under it need not be drawn.
  virtual std::optional<Rect> opaque_box() const { return std::nullopt; }
  // Whether keeping the subtree's pixels between frames can beat drawing it again, drawn
  // through `device` (own coordinates to device pixels).
  virtual bool worth_caching(const Matrix& device) const;
  // The node, or a subtree it is in, was just put on `stage` (from no stage or another).
  virtual void joined_stage(Stage& /*stage*/) {}

 private:
  friend struct NodeAccess;

  void insert_child(std::unique_ptr<Node> child, size_t index);
  void tell_joined(Stage& stage);
  void bounds_into(const Matrix& to_space, BoundsBuilder& out, bool own_window) const;
  void scale_to_size(double size, bool horizontal);
  void mark_ancestors();
  void forget_drawing();
  PointerSignal& signal(std::unique_ptr<PointerSignal>& slot);

  std::string name_;
  double x_ = 0, y_ = 0, scale_x_ = 1, scale_y_ = 1, rotation_ = 0, shear_ = 0;
  double alpha_ = 1;
  bool visible_ = true;
  bool touchable_ = true;
  bool touch_children_ = true;
  std::optional<Rect> scroll_window_;
  double scroll_y_ = 0;

  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;

  std::unique_ptr<PointerSignal> press_, release_, tap_;

  // Redraw bookkeeping, owned by the stage's damage tracking.
  bool dirty_ = true;        // this node (and so its subtree) must be drawn again
  bool child_dirty_ = true;  // something below is dirty
  Rect shown_box_;           // stage box of what this subtree drew at the last frame
  bool has_shown_box_ = false;
  bool is_stage_ = false;
  std::unique_ptr<RasterCache> raster_;
  DrawMemo memo_;

  WeakPtrFactory<Node> weak_{this};  // last: weak pointers turn null first
};

}  // namespace kestrum
