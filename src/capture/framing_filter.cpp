#include "capture/framing_filter.h"

#include "platform/display/bitmap.h"

namespace kestrum {

void FramingFilter::moved(Bitmap& photo) {
  if (moving_.get() != &photo) rest();
  moving_ = weak_static_cast<Bitmap>(photo.weak_ptr());
  photo.set_smoothing_quality(SmoothingQuality::kFast);
  rest_timer_.start(kRestMs, [this] { rest(); });
}

void FramingFilter::rest() {
  rest_timer_.stop();
  // Setting the quality back invalidates the photo, so the next frame repaints it.
  if (Bitmap* photo = moving_.get()) photo->set_smoothing_quality(SmoothingQuality::kGood);
  moving_.reset();
}

}  // namespace kestrum
