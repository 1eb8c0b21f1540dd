#pragma once
#include "platform/display/node.h"
#include "platform/display/picture.h"

namespace kestrum {

// How a smoothed picture is resampled. kGood averages every source pixel a device pixel
// covers, so a shrunk photo stays clean, but a large picture costs a lot each frame; kFast
// blends the four nearest pixels, for frames while the picture moves under the fingers.
enum class SmoothingQuality { kGood, kFast };

// A picture drawn at the node's scale, smoothed or not (nearest pixel).
// Its own box is (0, 0, display width, display height): the picture's pixel size unless a
// display size is set, in which case the pixels are stretched to fill it. A picture decoded
// at a reduced scale keeps its source's size as display size, so that every scale and size
// the node reports is that of the whole photo.
class Bitmap : public Node {
 public:
  Bitmap() = default;
  explicit Bitmap(Picture picture);
  std::string_view kind() const override { return "bitmap"; }

  const Picture& picture() const { return picture_; }
  void set_picture(Picture picture);
  // From straight RGBA bytes (`stride` 0 = width × 4).
  void set_pixels(int width, int height, const uint8_t* rgba, int stride = 0);
  // Edit in place, then call pixels_changed().
  Picture& mutable_picture() { return picture_; }
  void pixels_changed();

  // The box the picture fills, in the node's own units; 0 × 0 follows the picture's size.
  double display_width() const;
  double display_height() const;
  void set_display_size(double width, double height);

  bool smoothing() const { return smoothing_; }
  void set_smoothing(bool v);
  SmoothingQuality smoothing_quality() const { return quality_; }
  void set_smoothing_quality(SmoothingQuality quality);

 protected:
  void paint(PaintContext& context) const override;
  std::optional<Rect> content_bounds() const override;
  bool hit_self(Point local) const override;
  std::optional<Rect> opaque_box() const override;
  bool worth_caching(const Matrix& device) const override;

 private:
  cairo_filter_t filter() const;
  Picture picture_;
  double display_width_ = 0, display_height_ = 0;
  mutable int opaque_ = -1;  // unknown until asked
  bool smoothing_ = true;
  SmoothingQuality quality_ = SmoothingQuality::kGood;
};

}  // namespace kestrum
