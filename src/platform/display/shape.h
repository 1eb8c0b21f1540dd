#pragma once
#include <vector>

#include "platform/display/color.h"
#include "platform/display/node.h"

namespace kestrum {

// Vector drawing recorded as commands and replayed each time it is drawn.
// Lines: line_style, then move_to/line_to. Fills: begin_fill, then rectangles, circles or a
// move_to/line_to outline, then end_fill. A line style also outlines rectangles and circles.
// Lines have round caps and joins.
class Shape : public Node {
 public:
  Shape() = default;
  explicit Shape(std::string name) { set_name(std::move(name)); }
  std::string_view kind() const override { return "shape"; }

  void clear();
  void line_style(double thickness, Rgb color, double alpha = 1.0);
  void no_line();
  void begin_fill(Rgb color, double alpha = 1.0);
  void end_fill();
  void move_to(double x, double y);
  void line_to(double x, double y);
  void draw_rect(double x, double y, double w, double h);
  void draw_round_rect(double x, double y, double w, double h, double radius);
  void draw_circle(double cx, double cy, double r);

  // Shorthands: one filled figure with no outline (the line style is kept for what follows).
  void fill_rect(double x, double y, double w, double h, Rgb color, double alpha = 1.0);
  void fill_round_rect(double x, double y, double w, double h, double radius, Rgb color,
                       double alpha = 1.0);
  void fill_circle(double cx, double cy, double r, Rgb color, double alpha = 1.0);

  size_t command_count() const { return commands_.size(); }
  // Segments drawn by line_to since the last clear (a ring of 361 points has 361).
  size_t segment_count() const { return segments_; }

  enum class Op { kLineStyle, kNoLine, kBeginFill, kEndFill, kMoveTo, kLineTo, kRect, kCircle };
  struct Command {
    Op op;
    double v[5];  // coordinates, or thickness / radius
    Rgb color;
    double alpha;
  };
  const std::vector<Command>& commands() const { return commands_; }

 protected:
  void paint(PaintContext& context) const override;
  std::optional<Rect> content_bounds() const override;
  bool hit_self(Point local) const override;
  std::optional<Rect> opaque_box() const override;
  bool worth_caching(const Matrix& device) const override;

 private:
  void push(Command c);

  std::vector<Command> commands_;
  size_t segments_ = 0;
  // Kept up to date as commands arrive, so bounds cost nothing per frame.
  BoundsBuilder bounds_;
  struct LastPen {
    double thickness = 0;
    Rgb color = 0;
    double alpha = 1;
  } pen_;
  bool pen_on_ = false;
  double pen_half_ = 0;
  Point last_;
  bool have_last_ = false;
};

}  // namespace kestrum
