/*
 * Fetches a photo while its box and mask wait outside the display tree, then nests the box in the
 * mask and the mask in the tile once it arrives.
 */
#include "records/gallery_tile.h"

#include "platform/display/square_mask.h"
#include "platform/image/image_box.h"

namespace kestrum {

GalleryTile::GalleryTile(ImageLoader& images, std::string address, int index)
    : url(std::move(address)), id(index) {
  set_name(url);
  set_touch_children(false);
  pending_loader_ = std::make_unique<ImageBox>(images, kBoxSide, kBoxSide);
  pending_loader_->set_name("loader");
  loader_ = pending_loader_.get();
  pending_masker_ = std::make_unique<SquareMask>(kMaskSide);
  pending_masker_->set_name("masker");
  masker_ = pending_masker_.get();
  // Bound before load so that a photo delivered at once is not missed.
  loader_->arrived.add(key_of<&GalleryTile::arrived>(this),
                       bind_weak(weak_.get_weak_ptr(), &GalleryTile::arrived));
  loader_->load(url);
}

GalleryTile::~GalleryTile() {
  if (loader_ != nullptr) loader_->arrived.remove(key_of<&GalleryTile::arrived>(this));
}

void GalleryTile::arrived() {
  // The box has been moved out after the first arrival, so a repeat does nothing.
  if (!pending_loader_) return;
  pending_loader_->set_position(-kBoxSide / 2, -kBoxSide / 2);
  pending_loader_->set_touchable(false);
  pending_masker_->add_child(std::move(pending_loader_));
  add_child(std::move(pending_masker_));
}

}  // namespace kestrum
