#pragma once
#include <cstdint>

#include "platform/one_shot_timer.h"
#include "platform/weak.h"

namespace kestrum {

class Bitmap;
class Loop;

// Draws the photo being framed with the fast filter while the gesture moves it, and with the
// good one again once it rests: the fingers lifted, no report for a moment (the wheel has no
// lift), or a crop about to be taken, so the upload is always drawn the same way. The photo
// is held at twice its shown size, and the good filter's shrink of it costs more than a frame
// at window scale 2.
class FramingFilter {
 public:
  // Quiet time after the last report at which a photo still under the fingers rests.
  static constexpr int64_t kRestMs = 150;

  explicit FramingFilter(Loop& loop) : rest_timer_(loop) {}
  FramingFilter(const FramingFilter&) = delete;
  FramingFilter& operator=(const FramingFilter&) = delete;

  // `photo` moved: fast until it rests.
  void moved(Bitmap& photo);
  // The photo that moved is drawn with the good filter again, now.
  void rest();

 private:
  WeakPtr<Bitmap> moving_;
  OneShotTimer rest_timer_;
};

}  // namespace kestrum
