#pragma once
#include <optional>

#include "platform/display/geometry.h"

namespace kestrum {

class Node;
class Stage;

// A stage point where a person could touch `node`: inside the stage and every scroll window
// above the node, where the stage's hit test finds the node or one of its descendants (not
// something drawn over it). The centre of the node's uncovered part where that works.
// Nothing when no such point exists: the node is scrolled out of view, covered, or not on
// `stage`.
std::optional<Point> touchable_point(Stage& stage, const Node& node);

}  // namespace kestrum
