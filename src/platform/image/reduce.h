#pragma once
#include "platform/display/picture.h"
#include "platform/image/decoded_image.h"

namespace kestrum {

// A smaller copy of `picture` at `size`, every output pixel averaged over the source pixels
// it covers (Cairo's good filter), so fine detail does not alias.
Picture reduced(const Picture& picture, PixelSize size);

// `picture` brought down to `need` when it is larger on either axis, else handed back as it
// is: a decoder's steps land above the size shown, and every pixel held beyond it costs
// memory and a resample on each draw.
Picture fitted_to(Picture picture, PixelSize need);

}  // namespace kestrum
