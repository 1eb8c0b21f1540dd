#pragma once
#include "platform/display/picture.h"
#include "platform/image/decoded_image.h"

namespace kestrum {

// A smaller copy of `picture` at `size`, every output pixel averaged over the source pixels
// it covers (Cairo's good filter), so fine detail does not alias.
Picture reduced(const Picture& picture, PixelSize size);

}  // namespace kestrum
