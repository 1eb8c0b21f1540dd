#pragma once
#include <cairo.h>

#include "platform/display/geometry.h"

namespace kestrum {

// What a node's paint() gets: the Cairo context (already in the node's own coordinates)
// and the opacity accumulated from its ancestors.
struct PaintContext {
  cairo_t* cr = nullptr;
  double alpha = 1.0;
  // Node coordinates to device pixels, for caches kept at device resolution.
  Matrix device;
};

}  // namespace kestrum
