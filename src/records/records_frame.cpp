/*
 * Carries the page shared by the records screens through opening, tear-down and building. open
 * prepares the views and calls the page's request, request clears the previous page before
 * sending, and the page's build then adds blocks or tiles. imageholderArray records blocks and
 * tiles weakly, so that tear_down and the destructor can detach the tap handlers of tiles still
 * alive. The viewer's image box starts out owned by this frame and later moves into bigPhoto.
 */
#include "records/records_frame.h"

#include "explorer/explorer_header.h"
#include "explorer/tap_rule.h"
#include "platform/image/image_box.h"
#include "protocol/numbers.h"
#include "shell/app_shell.h"

namespace kestrum {
namespace {

constexpr double kBlockX = 261;
// The page stands this far down so its first heading and first row of tiles clear the
// header.
constexpr double kPageTop = 80;
constexpr double kViewerWidth = 480;
constexpr double kViewerHeight = 800;

}  // namespace

RecordsFrame::RecordsFrame(Overview& overview) : overview_(overview) {}

RecordsFrame::~RecordsFrame() {
  // The tiles' release handlers reach the pages that made them, which go with this frame.
  TapRule& rule = overview_.frame().tap_rule();
  for (const Held& held : imageholderArray) {
    // A null node is already gone, and an entry without a release key is a block, which was never
    // bound.
    if (Node* node = held.node.get(); node != nullptr && held.release) {
      rule.unbind_tappable(*node, *held.release);
    }
  }
}

ImageLoader& RecordsFrame::images() const {
  return overview_.frame().shell().platform().images;
}

int RecordsFrame::stored_role() const {
  return protocol::whole_of(stored_role_text());
}

std::string RecordsFrame::stored_role_text() const {
  return overview_.frame().shell().getdata("role");
}

std::string RecordsFrame::stored_idnum() const {
  return overview_.frame().shell().getdata("idnum");
}

std::string_view RecordsFrame::base_url() const {
  return overview_.frame().shell().settings().base_url;
}

// ---- opening --------------------------------------------------------------------------

void RecordsFrame::open(const std::function<void(int)>& request) {
  ExplorerFrame& frame = overview_.frame();
  if (frame.tap_rule().scrolling()) return;
  frame.header().not_button().set_visible(false);
  frame.detach_scroller();
  overview_.node().set_y(0);
  overview_.inner().set_visible(false);
  page().set_visible(true);
  page().set_position(0, kPageTop);
  overview_.camera_canvas().set_visible(false);
  overview_.loading();
  request(overview_.current_inner);
}

// ---- tear-down ------------------------------------------------------------------------

void RecordsFrame::tear_down() {
  page().remove_all_children();
  TapRule& rule = overview_.frame().tap_rule();
  for (const Held& held : imageholderArray) {
    if (Node* node = held.node.get(); node != nullptr && held.release) {
      rule.unbind_tappable(*node, *held.release);
    }
  }
  // The box may sit in bigPhoto, outside the page, so emptying the page does not reach it. If it
  // was never shown, this frame still owns it and the reset below destroys it.
  if (Node* viewer_box = photoLoader_.get()) viewer_box->remove_from_parent();
  photoLoader_ = {};
  photoLoader_box_ = nullptr;
  pending_photoLoader_.reset();
  imageholderArray.clear();
  arrayURL.clear();
  arrayCheckinTimestamp.clear();
  arrayCheckinDays.clear();
  // Makes the next add_block start from its own y0 instead of the leftover next_block_y_.
  have_block_ = false;
}

// ---- building -------------------------------------------------------------------------

void RecordsFrame::add_block(std::unique_ptr<Node> block, double y0, double gap) {
  // With y0 = 100 and gap = 20, a first block 300 high leaves next_block_y_ at 400 and the second
  // goes to 420.
  const double y = have_block_ ? next_block_y_ + gap : y0;
  block->set_position(kBlockX, y);
  block->set_touchable(false);
  // The drawn height counts every shown piece, photos that have not arrived included
  // (an image box's bounds are its box).
  next_block_y_ = y + block->local_bounds().height;
  have_block_ = true;
  Node* added = page().add_child(std::move(block));
  imageholderArray.push_back({added->weak_ptr(), std::nullopt});
}

void RecordsFrame::add_tile(std::unique_ptr<Node> tile, ListenerKey release,
                            std::function<void(const PointerEvent&)> handler) {
  Node* added = page().add_child(std::move(tile));
  // The same release key is stored below, since tear_down needs it to unbind this handler.
  overview_.frame().tap_rule().make_tappable(*added, release, std::move(handler));
  imageholderArray.push_back({added->weak_ptr(), release});
}

void RecordsFrame::add_to_page(std::unique_ptr<Node> node) {
  page().add_child(std::move(node));
}

// ---- the viewer's image box ------------------------------------------------------------

void RecordsFrame::new_photoLoader() {
  pending_photoLoader_ = std::make_unique<ImageBox>(images(), kViewerWidth, kViewerHeight);
  pending_photoLoader_->set_name("photoLoader");
  pending_photoLoader_->set_touchable(false);
  photoLoader_box_ = pending_photoLoader_.get();
  photoLoader_ = pending_photoLoader_->weak_ptr();
}

ImageBox* RecordsFrame::photoLoader() const {
  // The typed pointer does not notice when the box is destroyed, so it is given out only while the
  // weak pointer still resolves.
  return photoLoader_.get() != nullptr ? photoLoader_box_ : nullptr;
}

void RecordsFrame::show_photoLoader_in_viewer() {
  // Empty when no box was made or it has already been moved, so a second call does nothing.
  if (!pending_photoLoader_) return;
  overview_.frame().bigPhoto().add_child(std::move(pending_photoLoader_));
}

}  // namespace kestrum
