#pragma once
#include <string>
#include <string_view>

#include "platform/display/node.h"
#include "platform/image/image_loader.h"
#include "platform/signal.h"

namespace kestrum {

class Bitmap;
class SquareMask;

// A box of a given size that fetches a picture from an address and shows it fitted inside,
// proportions kept, enlarged or reduced, centred both ways. Its bounds are the box whether
// or not a picture has arrived. It asks the loader for the fitted size at the loader's
// render scale, so a picture is never read much larger than it is drawn.
class ImageBox : public Node {
 public:
  enum class State { kEmpty, kLoading, kShown, kFailed };

  ImageBox(ImageLoader& loader, double width, double height);
  ~ImageBox() override;
  std::string_view kind() const override { return "image"; }

  double box_width() const { return box_width_; }
  double box_height() const { return box_height_; }

  // Starts fetching `url`. A new address drops what is shown and any answer still due for
  // the old one; the same address again keeps what is shown or still coming.
  void load(std::string url);
  const std::string& url() const { return url_; }
  State state() const { return state_; }

  // Shows only a centred square of this side of the fitted picture; 0 shows it whole.
  void set_mask_side(double side);
  double mask_side() const { return mask_side_; }

  // The picture shown, or nullptr while there is none.
  const Bitmap* bitmap() const;

  Signal<> arrived;
  Signal<> failed;

 protected:
  std::optional<Rect> content_bounds() const override;
  bool hit_self(Point local) const override;

 private:
  void show(DecodedImage image);
  void fail();
  void clear_picture();
  // Puts the bitmap in place: inside a mask when one is set, else straight in the box.
  void attach(std::unique_ptr<Node> bitmap);

  ImageLoader& loader_;
  double box_width_, box_height_;
  std::string url_;
  State state_ = State::kEmpty;
  double mask_side_ = 0;
  SquareMask* mask_ = nullptr;  // the child holding the bitmap when a mask is set
  Bitmap* bitmap_ = nullptr;
  ImageLoad load_;
};

std::string_view to_string(ImageBox::State state);

}  // namespace kestrum
