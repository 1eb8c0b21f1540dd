#pragma once
#include "platform/display/geometry.h"

namespace kestrum {

// kShowAll: the whole stage at the largest size that fits, bands where the shapes differ.
// kFill: the whole window covered, the stage's overflow cut. Both keep the aspect and
// centre the stage.
enum class ScaleMode { kShowAll, kFill };

// Where the stage sits in a window of whole device pixels.
struct StageMapping {
  double scale = 1;
  double offset_x = 0;  // window position of the stage's top-left (negative when cut)
  double offset_y = 0;
  int window_width = 480;
  int window_height = 800;

  Point window_to_stage(Point p) const {
    return {(p.x - offset_x) / scale, (p.y - offset_y) / scale};
  }
  Point stage_to_window(Point p) const { return {p.x * scale + offset_x, p.y * scale + offset_y}; }
  // The stage's rectangle in window pixels (may reach outside the window).
  Rect stage_in_window() const;
};

StageMapping map_stage(ScaleMode mode, int window_width, int window_height);

}  // namespace kestrum
