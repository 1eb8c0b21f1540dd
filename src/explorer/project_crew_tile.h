#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/display/node.h"

namespace kestrum {

// One crew member's tile on the project page, `Crews`: a round avatar with the member's
// initials over the name `crew_name`, which shows the name exactly as the feed gave it.
// The tile's origin is its top left corner; it is 90 px wide.
std::unique_ptr<Node> make_crew_tile(std::string_view name);

// Up to two initials, from the first letters of the first and the last word.
std::string crew_initials(std::string_view name);

}  // namespace kestrum
