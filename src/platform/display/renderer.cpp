#include "platform/display/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/c_handles.h"
#include "platform/display/node_access.h"
#include "platform/display/paint_util.h"
#include "platform/display/stage.h"

namespace kestrum {

namespace {

// The topmost child of the stage that covers the whole stage with opaque pixels: nothing
// under it (the background colour included) needs drawing.
size_t first_needed_child(const Stage& stage) {
  const auto& kids = stage.children();
  const Rect whole{0, 0, Stage::kWidth, Stage::kHeight};
  for (size_t i = kids.size(); i-- > 0;) {
    const Node& n = *kids[i];
    if (!n.visible() || n.alpha() < 1 || NodeAccess::alpha_factor(n) < 1) continue;
    if (n.scroll_window()) continue;  // its drawing moves and is cut to the window
    const Matrix m = n.matrix();
    if (!m.axis_aligned()) continue;
    const auto box = NodeAccess::opaque_box(n);
    if (!box) continue;
    const Rect r = m.map_rect(*box);
    if (r.x <= 0 && r.y <= 0 && r.right() >= whole.right() && r.bottom() >= whole.bottom())
      return i;
  }
  return kids.size();
}

void paint_background(const Stage& stage, cairo_t* cr) {
  set_source(cr, stage.background(), 1.0);
  cairo_rectangle(cr, 0, 0, Stage::kWidth, Stage::kHeight);
  cairo_fill(cr);
}

struct DrawPass {
  cairo_t* cr;
  // Stage boxes being redrawn; none = draw everything.
  const std::vector<Rect>* cull = nullptr;
  // Only the window renderer keeps pixels between frames: snapshots draw straight, so a
  // rare render at another scale does not throw the window's caches away.
  bool caching = false;
  // Where kept pixels are counted (the window renderer's own budget) while caching.
  RasterBudget* budget = nullptr;
  // While a cache is being drawn, descendants use the caches they have but make no new ones:
  // the outer pixels already hold them.
  bool building = false;
  // Scroll windows being drawn: most of what lies in one is out of sight, so children that
  // miss the clip are passed over.
  int in_window = 0;

  bool wanted(const Node& node) const {
    if (!cull) return true;
    if (!NodeAccess::has_shown_box(node)) return false;
    const Rect& box = NodeAccess::shown_box(node);
    return std::any_of(cull->begin(), cull->end(),
                       [&](const Rect& r) { return r.intersects(box); });
  }

  // The stage itself: its background, then its children from the first one that shows.
  void draw_stage_root(const Stage& stage, StageFill fill) {
    const size_t first = first_needed_child(stage);
    const size_t n = stage.children().size();
    if (fill == StageFill::kBackground && first == n) paint_background(stage, cr);
    const Matrix m = stage.matrix();
    if (!m.invertible() || !stage.visible()) return;
    cairo_save(cr);
    cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_transform(cr, &cm);
    for (size_t i = first == n ? 0 : first; i < n; ++i) draw(*stage.children()[i], stage.alpha());
    cairo_restore(cr);
  }

  void draw(const Node& node, double parent_alpha, bool is_root = false) {
    if (!node.visible()) return;
    const double alpha = parent_alpha * node.alpha() * NodeAccess::alpha_factor(node);
    if (alpha <= 0) return;
    const Matrix m = node.matrix();
    if (!m.invertible()) return;
    if (!is_root && !wanted(node)) return;
    cairo_save(cr);
    cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_transform(cr, &cm);
    const auto& window = node.scroll_window();
    if (window) {
      cairo_rectangle(cr, window->x, window->y, window->width, window->height);
      cairo_clip(cr);
      scroll(node.scroll_y());
      ++in_window;
    }
    cairo_matrix_t dm;
    cairo_get_matrix(cr, &dm);
    const Matrix device{dm.xx, dm.yx, dm.xy, dm.yy, dm.x0, dm.y0};
    // A scroll window's pixels change with every step, so it is never kept as one piece.
    if (!(caching && !is_root && !window && draw_cached(node, device, alpha)))
      draw_content(node, device, alpha);
    if (window) --in_window;
    cairo_restore(cr);
  }

  // Moves the drawing up by `offset`, rounded to whole device pixels where the window is
  // upright: the children then keep their sub-pixel place, so their kept pixels stay usable.
  void scroll(double offset) {
    if (offset == 0) return;
    cairo_matrix_t dm;
    cairo_get_matrix(cr, &dm);
    double dy = -offset;
    if (dm.xy == 0 && dm.yx == 0 && dm.yy > 0) dy = std::round(dy * dm.yy) / dm.yy;
    cairo_translate(cr, 0, dy);
  }

  // The node's own drawing and its children, in the current user space.
  void draw_content(const Node& node, const Matrix& device, double alpha) {
    PaintContext ctx{cr, alpha, device};
    NodeAccess::paint(node, ctx);
    if (node.children().empty()) return;
    if (auto clip = NodeAccess::clip_box(node)) {
      cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
      cairo_clip(cr);
    }
    if (in_window == 0) {
      for (const auto& child : node.children()) draw(*child, alpha);
      return;
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const Rect seen{x1, y1, x2 - x1, y2 - y1};
    for (const auto& child : node.children()) {
      // Anti-aliased edges and hairlines reach a little past the bounds.
      if (child->bounds().inflated(2).intersects(seen)) draw(*child, alpha);
    }
  }

  // Blits the node's kept pixels, building them first once it has been drawn the same way
  // twice running. False: draw it directly.
  bool draw_cached(const Node& node, const Matrix& d, double alpha) {
    DrawMemo& memo = NodeAccess::memo(node);
    const bool upright = d.axis_aligned() && d.a > 0 && d.d > 0;
    const double ix = std::floor(d.tx), iy = std::floor(d.ty);
    const double fx = d.tx - ix, fy = d.ty - iy;
    auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
    const bool same = upright && near(memo.scale_x, d.a) && near(memo.scale_y, d.d) &&
                      near(memo.frac_x, fx) && near(memo.frac_y, fy);
    memo = {d.a, d.d, fx, fy, same ? memo.stable_draws + 1 : 0};
    if (!same) {
      if (NodeAccess::has_raster(node)) NodeAccess::raster(node).release();
      return false;
    }
    // Group pixels would fade differently from children fading one by one.
    if (alpha < 1 || NodeAccess::dirty(node) || NodeAccess::child_dirty(node)) return false;
    if (!NodeAccess::has_raster(node)) {
      if (building || memo.stable_draws < 2 || !NodeAccess::worth_caching(node, d)) return false;
      if (!build_cache(node, d, fx, fy)) return false;
    }
    RasterCache& cache = NodeAccess::raster(node);
    cache.touch();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    const double x = ix + cache.left, y = iy + cache.top;
    cairo_set_source_surface(cr, cache.surface(), x, y);
    cairo_rectangle(cr, x, y, cairo_image_surface_get_width(cache.surface()),
                    cairo_image_surface_get_height(cache.surface()));
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
  }

  bool build_cache(const Node& node, const Matrix& d, double fx, double fy) {
    const Rect local = node.local_bounds();
    if (local.empty()) return false;
    Matrix in_pixels = d;
    in_pixels.tx = fx;
    in_pixels.ty = fy;
    // Anti-aliased edges reach a pixel past the geometry.
    const Rect box = in_pixels.map_rect(local).inflated(2);
    // Too large (or not a number) to keep as pixels: checked before any int conversion.
    constexpr double kLargest = 1 << 15;
    if (!(std::abs(box.x) < kLargest && std::abs(box.y) < kLargest && box.width < kLargest &&
          box.height < kLargest))
      return false;
    const int left = static_cast<int>(std::floor(box.x)), top = static_cast<int>(std::floor(box.y));
    const int w = static_cast<int>(std::ceil(box.right())) - left;
    const int h = static_cast<int>(std::ceil(box.bottom())) - top;
    RasterCache& cache = NodeAccess::raster(node);
    if (budget == nullptr || !cache.allocate(*budget, w, h)) return false;
    cache.left = left;
    cache.top = top;
    const CairoContext c(cairo_create(cache.surface()));
    const Matrix in_cache{d.a, 0, 0, d.d, fx - left, fy - top};
    cairo_matrix_t cm{in_cache.a, 0, 0, in_cache.d, in_cache.tx, in_cache.ty};
    cairo_set_matrix(c.get(), &cm);
    DrawPass inner{c.get(), nullptr, true, budget, true};
    inner.draw_content(node, in_cache, 1.0);
    cairo_surface_flush(cache.surface());
    return true;
  }
};

// A device coordinate limited to [lo, hi] before it becomes an int; NaN (a node placed
// from a bad number) goes to lo.
int pixel_within(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(v);
}

IntRect device_rect(const Rect& r, const StageMapping& map, int max_w, int max_h) {
  const int l = pixel_within(std::floor(r.x * map.scale + map.offset_x) - 1, 0, max_w);
  const int t = pixel_within(std::floor(r.y * map.scale + map.offset_y) - 1, 0, max_h);
  const int rr = pixel_within(std::ceil(r.right() * map.scale + map.offset_x) + 1, 0, max_w);
  const int b = pixel_within(std::ceil(r.bottom() * map.scale + map.offset_y) + 1, 0, max_h);
  if (rr <= l || b <= t) return {};
  return {l, t, rr - l, b - t};
}

}  // namespace

void draw_stage(const Stage& stage, cairo_t* cr, double scale, StageFill fill) {
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  DrawPass{cr}.draw_stage_root(stage, fill);
  cairo_restore(cr);
}

void draw_node(const Node& node, cairo_t* cr, double scale) {
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  if (const Node* parent = node.parent()) {
    const Matrix m = parent->concatenated_matrix();
    cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_transform(cr, &cm);
  }
  DrawPass{cr}.draw(node, 1.0, true);
  cairo_restore(cr);
}

void render_stage_into(const Stage& stage, Picture& picture, StageFill fill) {
  if (picture.empty()) return;
  const CairoContext cr(cairo_create(picture.surface()));
  draw_stage(stage, cr.get(), picture.width() / Stage::kWidth, fill);
  cairo_surface_flush(picture.surface());
}

Picture render_stage(const Stage& stage, double scale, StageFill fill) {
  Picture p(static_cast<int>(std::lround(Stage::kWidth * scale)),
            static_cast<int>(std::lround(Stage::kHeight * scale)));
  render_stage_into(stage, p, fill);
  return p;
}

std::vector<IntRect> Renderer::render(Stage& stage, cairo_surface_t* target,
                                      const StageMapping& mapping) {
  const int w = cairo_image_surface_get_width(target);
  const int h = cairo_image_surface_get_height(target);
  const bool same_map = mapping.scale == mapping_.scale && mapping.offset_x == mapping_.offset_x &&
                        mapping.offset_y == mapping_.offset_y;
  const bool must_draw_all = full_ || target != target_ || !same_map;
  // Taken every frame, so the stage's record of what it showed stays current.
  const std::vector<Rect> damage = stage.take_damage();
  target_ = target;
  mapping_ = mapping;
  full_ = false;

  CairoRegion region = must_draw_all ? nullptr : damaged_region(damage, mapping, w, h);
  const bool full = region == nullptr;
  if (full) {
    const cairo_rectangle_int_t all{0, 0, w, h};
    region.reset(cairo_region_create_rectangle(&all));
  }
  return draw(stage, target, mapping, region.get(), full);
}

CairoRegion Renderer::damaged_region(const std::vector<Rect>& damage, const StageMapping& mapping,
                                     int w, int h) {
  CairoRegion region(cairo_region_create());
  for (const Rect& r : damage) {
    const IntRect d = device_rect(r, mapping, w, h);
    if (d.empty()) continue;
    const cairo_rectangle_int_t ri{d.x, d.y, d.width, d.height};
    cairo_region_union_rectangle(region.get(), &ri);
  }
  cairo_rectangle_int_t ext;
  cairo_region_get_extents(region.get(), &ext);
  // Many scattered pieces, or most of the window: one pass over everything is cheaper.
  if (cairo_region_num_rectangles(region.get()) > 24 ||
      static_cast<long long>(ext.width) * ext.height > 0.6 * w * h)
    return nullptr;
  return region;
}

std::vector<IntRect> Renderer::draw(Stage& stage, cairo_surface_t* target,
                                    const StageMapping& mapping, cairo_region_t* region,
                                    bool full) {
  std::vector<IntRect> drawn;
  last_pixels_ = 0;
  const int n = cairo_region_num_rectangles(region);
  if (n == 0) return drawn;

  CairoContext context(cairo_create(target));
  cairo_t* cr = context.get();
  std::vector<Rect> stage_rects;
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    drawn.push_back({r.x, r.y, r.width, r.height});
    last_pixels_ += static_cast<long long>(r.width) * r.height;
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    const Point a = mapping.window_to_stage({static_cast<double>(r.x), static_cast<double>(r.y)});
    const Point b = mapping.window_to_stage(
        {static_cast<double>(r.x + r.width), static_cast<double>(r.y + r.height)});
    stage_rects.push_back({a.x, a.y, b.x - a.x, b.y - a.y});
  }
  cairo_clip(cr);

  const int w = cairo_image_surface_get_width(target);
  const int h = cairo_image_surface_get_height(target);
  const Rect area = mapping.stage_in_window();
  if (area.x > 0 || area.y > 0 || area.right() < w || area.bottom() < h) {
    set_source(cr, band_, 1.0);
    cairo_paint(cr);
  }
  cairo_translate(cr, mapping.offset_x, mapping.offset_y);
  cairo_scale(cr, mapping.scale, mapping.scale);
  DrawPass{cr, full ? nullptr : &stage_rects, true, &budget_}.draw_stage_root(
      stage, StageFill::kBackground);
  context.reset();
  cairo_surface_flush(target);
  return drawn;
}

}  // namespace kestrum
