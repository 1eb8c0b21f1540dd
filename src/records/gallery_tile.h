#pragma once
#include <memory>
#include <string>

#include "platform/display/container.h"
#include "platform/weak.h"

namespace kestrum {

class ImageBox;
class ImageLoader;
class SquareMask;

// One tile of the gallery, `gallery`: a photo fetched into a 260 × 260 box, of which the
// central 150 × 150 shows, centred on the tile's origin. The tile is named with its photo
// address. Until the photo arrives the tile is empty and offers nothing to tap; after, it
// takes every press on the square it shows (the box itself takes none).
class GalleryTile : public Container {
 public:
  static constexpr double kBoxSide = 260;
  static constexpr double kMaskSide = 150;

  GalleryTile(ImageLoader& images, std::string address, int index);
  ~GalleryTile() override;

  std::string url;
  int id;
  // The photo's box, held by the tile until it arrives, then in the tile under the mask.
  ImageBox* loader() const { return loader_; }
  SquareMask* masker() const { return masker_; }

 private:
  void arrived();

  std::unique_ptr<ImageBox> pending_loader_;
  std::unique_ptr<SquareMask> pending_masker_;
  ImageBox* loader_ = nullptr;
  SquareMask* masker_ = nullptr;

  WeakPtrFactory<GalleryTile> weak_{this};  // last
};

}  // namespace kestrum
