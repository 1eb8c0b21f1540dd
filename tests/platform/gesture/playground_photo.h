#pragma once
#include "platform/display/picture.h"

namespace kestrum {

// The photo file at `path` decoded for a 480 × 800 window at twice its size, or a drawn
// photo-like picture with a marked corner (also when `path` is null or not a picture).
Picture load_playground_photo(const char* path);

}  // namespace kestrum
