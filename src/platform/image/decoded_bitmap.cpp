/*
 * Moves a decoded picture into a bitmap but takes the display size from the full source, so a
 * reduced decode is laid out like a whole one.
 */
#include "platform/image/decoded_bitmap.h"

namespace kestrum {

void show_decoded(Bitmap& bitmap, DecodedImage image) {
  bitmap.set_picture(std::move(image.picture));
  bitmap.set_display_size(image.full_size.width, image.full_size.height);
}

std::unique_ptr<Bitmap> make_bitmap(DecodedImage image) {
  auto bitmap = std::make_unique<Bitmap>();
  show_decoded(*bitmap, std::move(image));
  return bitmap;
}

}  // namespace kestrum
