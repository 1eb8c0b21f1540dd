/*
 * Runs the photo gallery from the button to the full-screen view. A click goes through the frame's
 * open, which calls gallery_ with the open project's index; that sends the request, and the answer
 * comes back to galleryfileLoaded, which builds the tiles and moves the viewer's image box into
 * place. A later tap reads the address from the tile's name and loads it into that same box.
 */
#include "records/gallery_page.h"

#include "explorer/tap_rule.h"
#include "platform/display/container.h"
#include "platform/image/image_box.h"
#include "protocol/feeds.h"
#include "records/gallery_tile.h"
#include "records/records_frame.h"
#include "records/records_look.h"
#include "shell/app_shell.h"

namespace kestrum {

namespace {

using namespace records_look;

}  // namespace

GalleryPage::GalleryPage(RecordsFrame& frame) : frame_(frame) {}

void GalleryPage::onClickGallery(const PointerEvent& /*event*/) {
  frame_.open([this](int j) { gallery_(j); });
}

void GalleryPage::gallery_(int j) {
  Overview& o = frame_.overview();
  std::string projectid;
  // An index outside the listing leaves projectid empty, and the request still goes out.
  if (j >= 0 && static_cast<size_t>(j) < o.listing().size()) {
    projectid = o.listing()[static_cast<size_t>(j)].record.projectid;
  }
  using Records = std::vector<protocol::GalleryRecord>;
  // The image box is made through make_lists because request tears the old page down first, which
  // would drop a box made any earlier.
  frame_.request(RecordsFeed<Records>{
      .step = OverlayStep::galleryfileLoaded,
      .request = protocol::galleryrecord_request(frame_.base_url(), projectid, frame_.stamp()),
      .read = &protocol::read_gallery_records,
      .build = [this](Records records) { galleryfileLoaded(records); },
      .retry = {key_of<&GalleryPage::retry_gallery_>(this), [this] { retry_gallery_(); }},
      .make_lists = [this] { frame_.new_photoLoader(); }});
}

void GalleryPage::galleryfileLoaded(const std::vector<protocol::GalleryRecord>& records) {
  if (records.empty()) {
    add_no_photo();
    return;
  }
  ImageLoader& images = frame_.overview().frame().shell().platform().images;
  std::vector<Node*> tiles;
  for (size_t i = 0; i < records.size(); ++i) {
    // The frame emptied arrayURL before the request, so entry i here is the address of tile i.
    frame_.arrayURL.push_back(records[i].picURL);
    auto tile = std::make_unique<GalleryTile>(images, frame_.arrayURL[i], static_cast<int>(i));
    if (i < 3) {
      tile->set_position(static_cast<double>(i) * kTilePitch + kTileX, kTileY);
    } else {
      // Index 4 copies the x of tile 1, 158 + 80 = 238, and sits one pitch below it at 160 + 158 =
      // 318.
      const Node& above = *tiles[i - 3];
      tile->set_position(above.x(), above.y() + kTilePitch);
    }
    tiles.push_back(tile.get());
    frame_.add_tile(std::move(tile), key_of<&GalleryPage::onClickPhotoLoader>(this),
                    [this](const PointerEvent& e) { onClickPhotoLoader(e); });
  }
  frame_.show_photoLoader_in_viewer();
}

void GalleryPage::add_no_photo() {
  frame_.add_to_page(empty_notice(frame_.overview().frame().shell().platform().assets,
                                  {.name = "no_photo",
                                   .art = "records/no_photo.svg",
                                   .title = kNoPhotoTitle,
                                   .hint = kNoPhotoHint}));
}

void GalleryPage::retry_gallery_() {
  gallery_(frame_.overview().current_inner);
}

void GalleryPage::onClickPhotoLoader(const PointerEvent& event) {
  ExplorerFrame& explorer = frame_.overview().frame();
  explorer.tap_rule().unbind_move();
  // The tile's name is its photo address.
  const Node* tile = event.current;
  ImageBox* box = frame_.photoLoader();
  if (tile != nullptr && box != nullptr) box->load(tile->name());
  frame_.overview().slide_viewer(0);
}

}  // namespace kestrum
