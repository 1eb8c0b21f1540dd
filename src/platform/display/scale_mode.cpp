#include "platform/display/scale_mode.h"

#include <algorithm>
#include <cmath>

#include "platform/display/stage.h"

namespace kestrum {

Rect StageMapping::stage_in_window() const {
  return {offset_x, offset_y, Stage::kWidth * scale, Stage::kHeight * scale};
}

StageMapping map_stage(ScaleMode mode, int window_width, int window_height) {
  StageMapping m;
  m.window_width = std::max(window_width, 1);
  m.window_height = std::max(window_height, 1);
  const double sx = m.window_width / Stage::kWidth;
  const double sy = m.window_height / Stage::kHeight;
  m.scale = mode == ScaleMode::kShowAll ? std::min(sx, sy) : std::max(sx, sy);
  // Whole-pixel offsets keep the stage on the device grid, so edges and text stay sharp.
  m.offset_x = std::round((m.window_width - Stage::kWidth * m.scale) / 2);
  m.offset_y = std::round((m.window_height - Stage::kHeight * m.scale) / 2);
  return m;
}

}  // namespace kestrum
