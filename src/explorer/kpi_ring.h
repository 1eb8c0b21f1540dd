#pragma once
#include <string>
#include <string_view>

#include "platform/display/color.h"

namespace kestrum {

class Shape;
class TextBox;

// One KPI figure as a caller holds it: a number from a feed, or the text a KPI refresh
// received, read by the feeds' decimal rule.
class KpiFigure {
 public:
  KpiFigure(double value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  KpiFigure(int value) : value_(value) {}     // NOLINT(google-explicit-constructor)
  KpiFigure(std::string_view text);           // NOLINT(google-explicit-constructor)
  KpiFigure(const char* text) : KpiFigure(std::string_view(text)) {}         // NOLINT
  KpiFigure(const std::string& text) : KpiFigure(std::string_view(text)) {}  // NOLINT
  double value() const { return value_; }

 private:
  double value_;
};

// The progress ring every KPI display shares: an arc of radius 11 around the shape's
// origin, from angle 0 (pointing right) clockwise on screen, one point per whole degree
// up to the percentage reached, and that percentage as text.
namespace kpi_ring {

inline constexpr double kRadius = 11;
inline constexpr double kLineWidth = 1;

// actual × 100 ÷ target to the nearest whole number, halves toward +∞; NaN and the
// infinities of the division are kept.
double percentage(KpiFigure actual, KpiFigure target);
// "30%", "-50%", "NaN%", "Infinity%".
std::string percent_text(double percentage);
// The last whole degree the arc reaches, or -1 when it draws nothing past its start point
// (NaN, or below 0).
int last_degree(double percentage);

// Clears `circle` and draws the arc; sets `percent_stage` to the text.
void draw(Shape& circle, TextBox& percent_stage, KpiFigure actual, KpiFigure target,
          Rgb color = theme::kAccent);

}  // namespace kpi_ring
}  // namespace kestrum
