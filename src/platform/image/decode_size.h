#pragma once
#include <span>

#include "platform/image/decoded_image.h"

namespace kestrum {

// Orientations 5 to 8 turn the picture a quarter, so its width and height swap.
bool orientation_swaps_axes(int orientation);
PixelSize oriented_size(PixelSize stored, int orientation);

// The size `source` takes fitted into `box` keeping its proportions, rounded up so that it
// covers the fit; never more than the source itself (a small picture is decoded at its own
// size and enlarged when drawn). An empty box wants the whole source.
PixelSize needed_size(PixelSize source, DecodeBox box);

// Whether `size` is at least `need` on both axes.
inline bool covers(PixelSize size, PixelSize need) {
  return size.width >= need.width && size.height >= need.height;
}

// A scaling factor num / denom.
struct ScaleFactor {
  int num = 1;
  int denom = 1;
  friend bool operator==(const ScaleFactor&, const ScaleFactor&) = default;
};

// TurboJPEG's rounding: the scaled size of `dimension` (rounded up).
int scaled_dimension(int dimension, ScaleFactor factor);

// Of the decoder's factors (none above 1 is used), the one giving the smallest picture that
// still covers `need`; 1/1 when none does.
ScaleFactor smallest_covering_factor(PixelSize source, PixelSize need,
                                     std::span<const ScaleFactor> factors);

}  // namespace kestrum
