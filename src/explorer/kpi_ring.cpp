#include "explorer/kpi_ring.h"

#include <cmath>
#include <numbers>

#include "platform/display/shape.h"
#include "platform/display/text_box.h"
#include "protocol/numbers.h"

namespace kestrum {

KpiFigure::KpiFigure(std::string_view text) : value_(protocol::decimal_of(text)) {}

namespace kpi_ring {
namespace {
constexpr int kFullTurn = 360;
}  // namespace

double percentage(KpiFigure actual, KpiFigure target) {
  const double exact = actual.value() * 100 / target.value();
  if (!std::isfinite(exact)) return exact;
  // x − ⌊x⌋ is exact, so a value just below one half is never pushed up by the addition
  // that ⌊x + 0.5⌋ would make.
  const double whole = std::floor(exact);
  return exact - whole >= 0.5 ? whole + 1 : whole;
}

std::string percent_text(double p) {
  return protocol::number_text(p) + "%";
}

int last_degree(double p) {
  // a ≤ p × 3.6 as 10a ≤ 36p: whole numbers on both sides, so no rounding error decides
  // where the arc ends (33 % ends at 118°, not 119°).
  int last = -1;
  for (int a = 0; a <= kFullTurn && 10.0 * a <= 36.0 * p; ++a) last = a;
  return last;
}

void draw(Shape& circle, TextBox& percent_stage, KpiFigure actual, KpiFigure target, Rgb color) {
  const double p = percentage(actual, target);
  circle.clear();
  circle.line_style(kLineWidth, color);
  circle.move_to(kRadius, 0);
  const int last = last_degree(p);
  for (int a = 0; a <= last; ++a) {
    const double radians = a * std::numbers::pi / 180.0;
    circle.line_to(kRadius * std::cos(radians), kRadius * std::sin(radians));
  }
  percent_stage.set_text(percent_text(p));
}

}  // namespace kpi_ring
}  // namespace kestrum
