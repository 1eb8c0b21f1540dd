#pragma once
#include "platform/display/geometry.h"

namespace kestrum {

// One report of a transform gesture. Every figure is relative to the previous report.
struct GestureReport {
  enum class Phase { kBegin, kChange };
  Phase phase = Phase::kChange;
  // How far the fingers' centre moved, in stage units.
  Point offset;
  // The factor by which the distance between two fingers changed (1 with one finger).
  double scale = 1;
  // How far the line between two fingers turned, in radians, clockwise on screen positive.
  double rotation = 0;
  // The fingers' centre now, in stage coordinates.
  Point location;

  // A gesture starting at `at`: nothing moved yet.
  static GestureReport begin_at(Point at) {
    GestureReport r;
    r.phase = Phase::kBegin;
    r.location = at;
    return r;
  }
};

}  // namespace kestrum
