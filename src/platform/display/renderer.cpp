#include "platform/display/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/display/node_access.h"
#include "platform/display/paint_util.h"
#include "platform/display/stage.h"

namespace kestrum {

namespace {

struct DrawPass {
  cairo_t* cr;
  // Stage boxes being redrawn; empty = draw everything.
  const std::vector<Rect>* cull = nullptr;

  bool wanted(const Node& node) const {
    if (!cull) return true;
    if (!NodeAccess::has_shown_box(node)) return false;
    const Rect& box = NodeAccess::shown_box(node);
    return std::any_of(cull->begin(), cull->end(),
                       [&](const Rect& r) { return r.intersects(box); });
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
    cairo_matrix_t device;
    cairo_get_matrix(cr, &device);
    PaintContext ctx{cr, alpha,
                     Matrix{device.xx, device.yx, device.xy, device.yy, device.x0, device.y0}};
    NodeAccess::paint(node, ctx);
    if (!node.children().empty()) {
      if (auto clip = NodeAccess::clip_box(node)) {
        cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
        cairo_clip(cr);
      }
      for (const auto& child : node.children()) draw(*child, alpha);
    }
    cairo_restore(cr);
  }
};

void paint_background(const Stage& stage, cairo_t* cr) {
  set_source(cr, stage.background(), 1.0);
  cairo_rectangle(cr, 0, 0, Stage::kWidth, Stage::kHeight);
  cairo_fill(cr);
}

IntRect device_rect(const Rect& r, const StageMapping& map, int max_w, int max_h) {
  const int l = std::max(0, static_cast<int>(std::floor(r.x * map.scale + map.offset_x)) - 1);
  const int t = std::max(0, static_cast<int>(std::floor(r.y * map.scale + map.offset_y)) - 1);
  const int rr =
      std::min(max_w, static_cast<int>(std::ceil(r.right() * map.scale + map.offset_x)) + 1);
  const int b =
      std::min(max_h, static_cast<int>(std::ceil(r.bottom() * map.scale + map.offset_y)) + 1);
  if (rr <= l || b <= t) return {};
  return {l, t, rr - l, b - t};
}

}  // namespace

void draw_stage(const Stage& stage, cairo_t* cr, double scale, StageFill fill) {
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  if (fill == StageFill::kBackground) paint_background(stage, cr);
  DrawPass{cr}.draw(stage, 1.0, true);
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
  cairo_t* cr = cairo_create(picture.surface());
  draw_stage(stage, cr, picture.width() / Stage::kWidth, fill);
  cairo_destroy(cr);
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
  bool full = full_ || target != target_ || !same_map;
  std::vector<Rect> damage = stage.take_damage();
  target_ = target;
  mapping_ = mapping;
  full_ = false;

  std::vector<IntRect> drawn;
  cairo_region_t* region = cairo_region_create();
  if (!full) {
    for (const Rect& r : damage) {
      const IntRect d = device_rect(r, mapping, w, h);
      if (d.empty()) continue;
      cairo_rectangle_int_t ri{d.x, d.y, d.width, d.height};
      cairo_region_union_rectangle(region, &ri);
    }
    cairo_rectangle_int_t ext;
    cairo_region_get_extents(region, &ext);
    // Many scattered pieces, or most of the window: one pass over everything is cheaper.
    if (cairo_region_num_rectangles(region) > 24 ||
        static_cast<long long>(ext.width) * ext.height > 0.6 * w * h) {
      full = true;
    }
  }
  if (full) {
    cairo_region_destroy(region);
    cairo_rectangle_int_t all{0, 0, w, h};
    region = cairo_region_create_rectangle(&all);
  }
  const int n = cairo_region_num_rectangles(region);
  if (n == 0) {
    cairo_region_destroy(region);
    last_pixels_ = 0;
    return drawn;
  }

  cairo_t* cr = cairo_create(target);
  std::vector<Rect> stage_rects;
  last_pixels_ = 0;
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
  cairo_region_destroy(region);
  cairo_clip(cr);

  const Rect area = mapping.stage_in_window();
  if (area.x > 0 || area.y > 0 || area.right() < w || area.bottom() < h) {
    set_source(cr, band_, 1.0);
    cairo_paint(cr);
  }
  cairo_translate(cr, mapping.offset_x, mapping.offset_y);
  cairo_scale(cr, mapping.scale, mapping.scale);
  paint_background(stage, cr);
  DrawPass{cr, full ? nullptr : &stage_rects}.draw(stage, 1.0, true);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  return drawn;
}

}  // namespace kestrum
