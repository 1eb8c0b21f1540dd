#pragma once
#include <string>

#include "platform/display/color.h"

namespace kestrum {

enum class Align { kLeft, kCenter, kRight };

// How a text box looks. Sizes are stage pixels. `font` is a face name or a comma-separated
// list; faces that are not installed fall back to Roboto, then DejaVu Sans.
struct TextFormat {
  std::string font = "Agenda";
  double size = 12;
  Rgb color = theme::kLightGrey;
  Align align = Align::kLeft;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  // Extra space between lines, in stage pixels (may be negative).
  double leading = 0;
  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// A text box sizes itself to its text: kNone keeps the box; the others keep the box's left
// edge, centre or right edge where it is and grow the box to fit (downward only when the
// text wraps).
enum class AutoSize { kNone, kLeft, kCenter, kRight };

// One laid-out line, in the box's coordinates (the 2 px gutter included in x and y).
struct LineMetrics {
  double ascent = 0;   // baseline to the top of the line
  double descent = 0;  // baseline to the bottom of the line
  double leading = 0;  // extra space below the line before the next one
  double width = 0;
  double x = 0;
  double y = 0;  // top of the line
  double height() const { return ascent + descent; }
};

}  // namespace kestrum
