/*
 * Records drawing calls as a list of commands and plays it back through cairo, both to paint and
 * to hit-test. The recording calls bring the bounds and pen state up to date where needed, then
 * append through push, which also invalidates the node. One replay routine walks the list, gathers
 * paths and hands finished figures to a visitor, so painting and hit-testing work on the same
 * geometry. Order matters: a pen or fill applies to what is recorded after it.
 */
#include "platform/display/shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/display/paint_context.h"
#include "platform/display/paint_util.h"

namespace kestrum {

namespace {

struct Pen {
  bool on = false;
  double thickness = 0;
  Rgb color = 0;
  double alpha = 1;
};

struct Brush {
  bool on = false;
  Rgb color = 0;
  double alpha = 1;
};

// A hairline (thickness 0) is one device pixel wide at any scale.
void apply_pen(cairo_t* cr, const Pen& pen, double alpha) {
  double w = pen.thickness;
  if (w <= 0) {
    // One device pixel is measured back in user units: at scale 2 this gives 0.5. hypot keeps the
    // length right under rotation.
    double dx = 1, dy = 0;
    cairo_device_to_user_distance(cr, &dx, &dy);
    w = std::hypot(dx, dy);
  }
  cairo_set_line_width(cr, w);
  set_source(cr, pen.color, pen.alpha * alpha);
}

// v holds centre x, centre y and radius for a circle, or x, y, width, height and corner radius for
// a rectangle.
void add_figure(cairo_t* cr, const Shape::Command& c) {
  if (c.op == Shape::Op::kCircle) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.v[0], c.v[1], c.v[2], 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
  } else {
    rounded_rect_path(cr, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4]);
  }
}

// Replays the commands. `fill_test` / `stroke_test`, when given, answer whether a point is
// inside instead of drawing.
template <class Visit>
void replay(cairo_t* cr, const std::vector<Shape::Command>& commands, Visit&& visit) {
  Pen pen;
  Brush brush;
  bool open_path = false;  // a move_to/line_to path is being collected
  bool path_has_lines = false;
  auto flush = [&] {
    // Style changes flush before they take effect, so a collected path is drawn with the brush and
    // pen it was built under. A move_to without lines draws nothing.
    if (open_path && path_has_lines) visit(brush, pen, /*polyline=*/true);
    // The visitor may leave the path in place, as the hit test does, so it is dropped here.
    cairo_new_path(cr);
    open_path = path_has_lines = false;
  };
  for (const auto& c : commands) {
    switch (c.op) {
      case Shape::Op::kLineStyle:
        flush();
        pen = {true, c.v[0], c.color, c.alpha};
        break;
      case Shape::Op::kNoLine:
        flush();
        pen.on = false;
        break;
      case Shape::Op::kBeginFill:
        flush();
        brush = {true, c.color, c.alpha};
        break;
      case Shape::Op::kEndFill:
        flush();
        brush.on = false;
        break;
      case Shape::Op::kMoveTo:
        // A fill closes each outline on its own; lines just start a new sub-path.
        if (open_path && brush.on) flush();
        cairo_move_to(cr, c.v[0], c.v[1]);
        open_path = true;
        break;
      case Shape::Op::kLineTo:
        if (!open_path) {
          cairo_move_to(cr, 0, 0);
          open_path = true;
        }
        cairo_line_to(cr, c.v[0], c.v[1]);
        path_has_lines = true;
        break;
      case Shape::Op::kRect:
      case Shape::Op::kCircle:
        flush();
        add_figure(cr, c);
        visit(brush, pen, false);
        cairo_new_path(cr);
        break;
    }
  }
  flush();
}

}  // namespace

void Shape::push(Command c) {
  commands_.push_back(c);
  invalidate();
}

void Shape::clear() {
  // With no commands the fields reset below still hold their defaults, since whatever changes them
  // also pushes a command.
  if (commands_.empty()) return;
  commands_.clear();
  segments_ = 0;
  bounds_ = {};
  pen_half_ = 0;
  pen_on_ = false;
  have_last_ = false;
  invalidate();
}

void Shape::line_style(double thickness, Rgb color, double alpha) {
  pen_on_ = true;
  // Half the stroke lies outside the geometry: thickness 6 grows the bounds by 3. A negative
  // thickness counts as 0 here and is drawn as a hairline.
  pen_half_ = std::max(thickness, 0.0) / 2;
  pen_ = {thickness, color, alpha};
  push({Op::kLineStyle, {thickness, 0, 0, 0, 0}, color, alpha});
}

void Shape::no_line() {
  pen_on_ = false;
  pen_half_ = 0;
  push({Op::kNoLine, {}, 0, 1});
}

void Shape::begin_fill(Rgb color, double alpha) {
  push({Op::kBeginFill, {}, color, alpha});
}

void Shape::end_fill() {
  push({Op::kEndFill, {}, 0, 1});
}

void Shape::move_to(double x, double y) {
  // The bounds stay as they are, because a move alone draws nothing.
  last_ = {x, y};
  have_last_ = true;
  push({Op::kMoveTo, {x, y, 0, 0, 0}, 0, 1});
}

void Shape::line_to(double x, double y) {
  const Point from = have_last_ ? last_ : Point{0, 0};
  const double half = pen_on_ ? pen_half_ : 0;
  // Growing both end points is enough for round caps: a line from (0,0) to (100,0) with thickness
  // 6 covers x -3 to 103 and y -3 to 3.
  bounds_.add(Rect{from.x, from.y, 0, 0}.inflated(half));
  bounds_.add(Rect{x, y, 0, 0}.inflated(half));
  last_ = {x, y};
  have_last_ = true;
  ++segments_;
  push({Op::kLineTo, {x, y, 0, 0, 0}, 0, 1});
}

void Shape::draw_rect(double x, double y, double w, double h) {
  draw_round_rect(x, y, w, h, 0);
}

void Shape::draw_round_rect(double x, double y, double w, double h, double radius) {
  bounds_.add(Rect{x, y, w, h}.inflated(pen_on_ ? pen_half_ : 0));
  push({Op::kRect, {x, y, w, h, radius}, 0, 1});
}

void Shape::draw_circle(double cx, double cy, double r) {
  // For cx 50, r 20 and thickness 4, the box runs from x 28 to 72.
  bounds_.add(Rect{cx - r, cy - r, 2 * r, 2 * r}.inflated(pen_on_ ? pen_half_ : 0));
  push({Op::kCircle, {cx, cy, r, 0, 0}, 0, 1});
}

void Shape::fill_rect(double x, double y, double w, double h, Rgb color, double alpha) {
  fill_round_rect(x, y, w, h, 0, color, alpha);
}

void Shape::fill_round_rect(double x, double y, double w, double h, double radius, Rgb color,
                            double alpha) {
  const bool had_pen = pen_on_;
  // no_line leaves pen_ untouched, so the last line can restore the same style from it.
  if (had_pen) no_line();
  begin_fill(color, alpha);
  draw_round_rect(x, y, w, h, radius);
  // A fill begun before this call ends here too.
  end_fill();
  if (had_pen) line_style(pen_.thickness, pen_.color, pen_.alpha);
}

void Shape::fill_circle(double cx, double cy, double r, Rgb color, double alpha) {
  const bool had_pen = pen_on_;
  if (had_pen) no_line();
  begin_fill(color, alpha);
  draw_circle(cx, cy, r);
  end_fill();
  if (had_pen) line_style(pen_.thickness, pen_.color, pen_.alpha);
}

std::optional<Rect> Shape::content_bounds() const {
  if (!bounds_.has_any()) return std::nullopt;
  return bounds_.rect();
}

void Shape::paint(PaintContext& ctx) const {
  cairo_t* cr = ctx.cr;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  replay(cr, commands_, [&](const Brush& brush, const Pen& pen, bool /*polyline*/) {
    if (brush.on) {
      set_source(cr, brush.color, brush.alpha * ctx.alpha);
      // The path must survive the fill when a stroke follows, as cairo_fill consumes it. Stroking
      // second puts the outline's inner half over the fill.
      if (pen.on)
        cairo_fill_preserve(cr);
      else
        cairo_fill(cr);
    }
    if (pen.on) {
      apply_pen(cr, pen, ctx.alpha);
      cairo_stroke(cr);
    }
  });
}

// Long strokes (a ring of 361 segments) cost far more to rasterise than to blit.
bool Shape::worth_caching(const Matrix& device) const {
  return segments_ >= 64 || Node::worth_caching(device);
}

std::optional<Rect> Shape::opaque_box() const {
  // The largest square-cornered rectangle filled opaque, as backgrounds are drawn.
  std::optional<Rect> best;
  bool fill_opaque = false;
  for (const Command& c : commands_) {
    if (c.op == Op::kBeginFill) fill_opaque = c.alpha >= 1;
    if (c.op == Op::kEndFill) fill_opaque = false;
    // Rounded, empty or translucent rectangles do not count, and on equal area the earlier one
    // stays.
    if (c.op == Op::kRect && fill_opaque && c.v[4] <= 0 && c.v[2] > 0 && c.v[3] > 0 &&
        (!best || c.v[2] * c.v[3] > best->width * best->height))
      best = Rect{c.v[0], c.v[1], c.v[2], c.v[3]};
  }
  return best;
}

bool Shape::hit_self(Point local) const {
  // The cheap box test comes first. Its 0.5 margin is half the minimum stroke width of 1 used
  // below.
  if (!bounds_.has_any() || !bounds_.rect().inflated(0.5).contains(local)) return false;
  cairo_t* cr = scratch_context();
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  bool hit = false;
  replay(cr, commands_, [&](const Brush& brush, const Pen& pen, bool) {
    // replay has no early exit, so later figures are skipped here.
    if (hit) return;
    // Alpha is not looked at: a fully transparent fill still takes the hit.
    if (brush.on && cairo_in_fill(cr, local.x, local.y)) hit = true;
    if (!hit && pen.on) {
      cairo_set_line_width(cr, std::max(pen.thickness, 1.0));
      if (cairo_in_stroke(cr, local.x, local.y)) hit = true;
    }
  });
  return hit;
}

}  // namespace kestrum
