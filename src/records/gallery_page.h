#pragma once
#include <memory>
#include <vector>

#include "platform/display/node.h"
#include "platform/tween.h"
#include "protocol/gallery_record.h"

namespace kestrum {

class RecordsFrame;

// The gallery page: a grid of photo tiles three to a row, and the full-screen viewer
// `bigPhoto` that a tile tap slides in with that photo (the back button slides it out with
// `Overview::photoback`).
class GalleryPage {
 public:
  static constexpr double kTileX = 80;
  static constexpr double kTileY = 160;
  static constexpr double kTilePitch = 158;

  explicit GalleryPage(RecordsFrame& frame);

  // Release on the project page's gallery button.
  void onClickGallery(const PointerEvent& event);
  // Tears the page down and asks for the gallery of listing entry `j`; makes a new viewer
  // image box.
  void gallery_(int j);
  void galleryfileLoaded(const std::vector<protocol::GalleryRecord>& records);
  void retry_gallery_();
  // Release on a tile: the viewer slides in with the tile's photo.
  void onClickPhotoLoader(const PointerEvent& event);

 private:
  void add_no_photo();

  RecordsFrame& frame_;
};

}  // namespace kestrum
