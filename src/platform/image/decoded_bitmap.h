#pragma once
#include <memory>

#include "platform/display/bitmap.h"
#include "platform/image/decoded_image.h"

namespace kestrum {

// Shows a decoded picture at its source's full size, whatever scale it was decoded at.
void show_decoded(Bitmap& bitmap, DecodedImage image);
std::unique_ptr<Bitmap> make_bitmap(DecodedImage image);

}  // namespace kestrum
