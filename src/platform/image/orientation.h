#pragma once
#include "platform/display/picture.h"

namespace kestrum {

// Turns and mirrors a picture stored in EXIF orientation `orientation` (1 to 8) so that it
// stands upright: orientation 6 is turned a quarter clockwise, 8 a quarter anticlockwise,
// 3 a half turn; 2, 4, 5 and 7 are their mirror images. Orientation 1 (or any value out of
// range) hands the picture back as it is.
Picture upright(Picture stored, int orientation);

}  // namespace kestrum
