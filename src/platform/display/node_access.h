/*
 * Forwards static calls to the protected hooks and private fields of Node, which names this struct
 * a friend. Hooks still dispatch to the node's real class. The redraw state is a cache beside the
 * node's content, so memo() and raster() hand it out for writing even from a const node.
 */
#pragma once
#include "platform/display/node.h"
#include "platform/display/paint_context.h"

namespace kestrum {

// The stage and the renderer reach a node's drawing and bookkeeping through here.
struct NodeAccess {
  static void paint(const Node& n, PaintContext& c) { n.paint(c); }
  static std::optional<Rect> content_bounds(const Node& n) { return n.content_bounds(); }
  static bool hit_self(const Node& n, Point p) { return n.hit_self(p); }
  static std::optional<Rect> clip_box(const Node& n) { return n.clip_box(); }
  static bool takes_pointer_events(const Node& n) { return n.takes_pointer_events(); }
  static void set_pressed(Node& n, bool down) { n.set_pressed(down); }
  static double alpha_factor(const Node& n) { return n.alpha_factor(); }
  static std::optional<Rect> opaque_box(const Node& n) { return n.opaque_box(); }
  // Null until someone has asked the node for this signal, so callers must check before emitting.
  static PointerSignal* press(Node& n) { return n.press_.get(); }
  static PointerSignal* release(Node& n) { return n.release_.get(); }
  static PointerSignal* tap(Node& n) { return n.tap_.get(); }

  static bool dirty(const Node& n) { return n.dirty_; }
  static bool child_dirty(const Node& n) { return n.child_dirty_; }
  // Needed after a node is drawn: while the flags stand, later changes to it do not travel up to
  // the stage.
  static void clear_dirty(Node& n) { n.dirty_ = n.child_dirty_ = false; }
  static bool has_shown_box(const Node& n) { return n.has_shown_box_; }
  static const Rect& shown_box(const Node& n) { return n.shown_box_; }
  // An empty box counts as none, and the stored box is then reset.
  static void set_shown_box(Node& n, std::optional<Rect> box) {
    n.has_shown_box_ = box.has_value() && !box->empty();
    n.shown_box_ = n.has_shown_box_ ? *box : Rect{};
  }
  static void set_is_stage(Node& n) { n.is_stage_ = true; }
  static bool worth_caching(const Node& n, const Matrix& device) { return n.worth_caching(device); }
  static DrawMemo& memo(const Node& n) { return const_cast<Node&>(n).memo_; }
  // Creates the cache on first use; has_raster() asks without creating one.
  static RasterCache& raster(const Node& n) {
    auto& slot = const_cast<Node&>(n).raster_;
    if (!slot) slot = std::make_unique<RasterCache>();
    return *slot;
  }
  static bool has_raster(const Node& n) { return n.raster_ && n.raster_->ready(); }
};

}  // namespace kestrum
