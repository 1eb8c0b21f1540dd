#include "platform/capture/photo_picker.h"

#include <algorithm>

#include "platform/capture/capture_sheet.h"
#include "platform/capture/file_bytes.h"
#include "platform/capture/worker_thread.h"
#include "platform/display/bitmap.h"
#include "platform/display/container.h"
#include "platform/display/shape.h"
#include "platform/display/stage.h"
#include "platform/display/text_box.h"
#include "platform/image/decode_pool.h"
#include "platform/loop.h"
#include "platform/scroll/touch_scroller.h"

namespace kestrum {

namespace {

constexpr double kTop = CaptureSheet::kHeaderHeight;
constexpr Rect kViewport{0, kTop, Stage::kWidth, Stage::kHeight - kTop};
// Thumbnails are decoded for twice their size, so they stay sharp in a 2× window; the box
// is twice that again so the short side of a 2:1 photo still covers the square.
constexpr int kThumbnailPixels = 312;
constexpr DecodeBox kThumbnailBox{2 * kThumbnailPixels, 2 * kThumbnailPixels};
// Rows loaded beyond the bottom of the screen, so a short scroll finds them ready.
constexpr double kPreloadRows = 1;
// While a fling runs, what is on screen is checked this often.
constexpr int64_t kRecheckMs = 100;

double row_top(size_t row) {
  return kTop + PhotoPicker::kGap +
         static_cast<double>(row) * (PhotoPicker::kTile + PhotoPicker::kGap);
}

// The middle square of a picture, `side` pixels wide (scaled by the bitmap if smaller).
Picture middle_square(const Picture& p) {
  const int side = std::min(p.width(), p.height());
  Picture square(side, side, theme::kSurface, 1.0);
  copy_pixels(p, (p.width() - side) / 2, (p.height() - side) / 2, side, side, square, 0, 0);
  return square;
}

}  // namespace

PhotoPicker::PhotoPicker(Loop& loop, Stage& stage, WorkerThread& reader,
                         std::optional<std::string> folder, const ScanLimits& limits)
    : loop_(loop),
      stage_(stage),
      reader_(reader),
      folder_(std::move(folder)),
      limits_(limits),
      recheck_(loop) {}

PhotoPicker::~PhotoPicker() {
  close();
}

bool PhotoPicker::supported() const {
  return folder_ && is_directory(*folder_);
}

size_t PhotoPicker::thumbnails_requested() const {
  return static_cast<size_t>(std::count_if(
      tiles_.begin(), tiles_.end(), [](const Tile& t) { return t.state != TileState::kEmpty; }));
}

void PhotoPicker::launch() {
  if (sheet_) return;
  ++launch_;
  sheet_ = std::make_unique<CaptureSheet>(stage_, "picker", "Choose a photo");
  sheet_->cancelled.add({this, nullptr}, [this] { cancel(); });
  status_ = sheet_->body().add_child(std::make_unique<TextBox>(
      "Looking for photos…",
      TextFormat{.size = 18, .color = theme::kMidGrey, .align = Align::kCenter}));
  status_->set_name("picker_status");
  status_->set_box_size(440, 60);
  status_->set_multiline(true);
  status_->set_word_wrap(true);
  status_->set_position(20, 360);
  if (!pool_) pool_ = std::make_unique<DecodePool>(loop_);
  const std::string folder = folder_.value_or("");
  scanning_ = true;
  reader_.run(
      [folder, limits = limits_, &loop = loop_, weak = weak_.get_weak_ptr(), launch = launch_] {
        auto files = std::make_shared<std::vector<PictureFile>>(scan_pictures(folder, limits));
        loop.post([weak, launch, files] {
          PhotoPicker* self = weak.get();
          if (self != nullptr && self->sheet_ && self->launch_ == launch)
            self->scanned(std::move(*files));
        });
      });
}

void PhotoPicker::scanned(std::vector<PictureFile> files) {
  scanning_ = false;
  files_ = std::move(files);
  if (files_.empty()) {
    status_->set_text("No photos here yet");
    status_->set_format(
        TextFormat{.size = 20, .color = theme::kLightGrey, .align = Align::kCenter});
    auto* where = sheet_->body().add_child(std::make_unique<TextBox>(
        "Photos saved in " + folder_.value_or("") + " show here.",
        TextFormat{.size = 15, .color = theme::kGrey, .align = Align::kCenter}));
    where->set_name("picker_folder");
    where->set_multiline(true);
    where->set_word_wrap(true);
    where->set_box_size(400, 44);
    where->set_position(40, status_->y() + 36);
    return;
  }
  status_->set_visible(false);
  build_grid();
  load_visible();
}

void PhotoPicker::build_grid() {
  grid_ = sheet_->body().emplace_child<Container>("picker_grid");
  tiles_.assign(files_.size(), Tile{});
  for (size_t i = 0; i < files_.size(); ++i) {
    auto* tile = grid_->emplace_child<Shape>("picker_tile");
    const double x = kGap + static_cast<double>(i % kColumns) * (kTile + kGap);
    tile->fill_rect(0, 0, kTile, kTile, theme::kSurface);
    tile->set_position(x, row_top(i / kColumns));
    tile->on_press().add({this, nullptr}, [this](const PointerEvent& e) { pressed_at_ = e.stage; });
    tile->on_tap().add({this, nullptr}, [this, i](const PointerEvent& e) { choose(i, e.stage); });
    tiles_[i].node = tile;
  }
  // A little room below the last row, so it can be scrolled clear of the screen's edge.
  auto* foot = grid_->emplace_child<Shape>("picker_foot");
  const size_t rows = (files_.size() + kColumns - 1) / kColumns;
  foot->fill_rect(0, row_top(rows), Stage::kWidth, kGap, theme::kBackground);
  foot->set_touchable(false);
  scroller_ = std::make_unique<TouchScroller>(loop_, stage_, kViewport);
  scroller_->attach(*grid_);
  // What is on screen changes with the finger and the wheel: look again after each.
  stage_.on_move().add({this, nullptr}, [this](const PointerEvent&) { schedule_check(); });
  stage_.on_release().add({this, nullptr}, [this](const PointerEvent&) { schedule_check(); });
  stage_.wheel().add({this, nullptr}, [this](const WheelEvent&) { schedule_check(); });
}

void PhotoPicker::schedule_check() {
  if (check_posted_) return;
  check_posted_ = true;
  loop_.post(bind_weak(weak_.get_weak_ptr(), [](PhotoPicker& self) {
    self.check_posted_ = false;
    self.load_visible();
  }));
}

void PhotoPicker::load_visible() {
  if (!scroller_) return;
  const double top = scroller_->offset() + kViewport.y;
  const double bottom = scroller_->offset() + kViewport.bottom() + kPreloadRows * (kTile + kGap);
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const double y = row_top(i / kColumns);
    if (y + kTile < top || y > bottom) continue;
    if (tiles_[i].state == TileState::kEmpty) load(i);
  }
  // A fling keeps moving after the finger lifts.
  if (scroller_->moving() && !recheck_.pending())
    recheck_.start(kRecheckMs, bind_weak(weak_.get_weak_ptr(), &PhotoPicker::load_visible));
}

void PhotoPicker::load(size_t index) {
  tiles_[index].state = TileState::kLoading;
  ++pending_;
  // Local files are read here, straight from the disk, and decoded by the pool.
  reader_.run([path = files_[index].path, &loop = loop_, weak = weak_.get_weak_ptr(),
               launch = launch_, index] {
    auto bytes = read_file_bytes(path, kMaxMediaBytes);
    auto text = std::make_shared<std::string>(bytes ? std::string(bytes->begin(), bytes->end())
                                                    : std::string());
    loop.post([weak, launch, index, text] {
      PhotoPicker* self = weak.get();
      if (self == nullptr || self->launch_ != launch || !self->sheet_) return;
      self->decode(index, std::move(*text));
    });
  });
}

void PhotoPicker::decode(size_t index, std::string bytes) {
  const uint64_t launch = launch_;
  auto weak = weak_.get_weak_ptr();
  pool_->decode(std::move(bytes), kThumbnailBox, WeakGuard(weak),
                [weak, launch, index](DecodeResult result) {
                  PhotoPicker* self = weak.get();
                  if (self == nullptr || self->launch_ != launch || !self->sheet_) return;
                  self->thumbnail_arrived(index, result);
                });
}

void PhotoPicker::thumbnail_arrived(size_t index, DecodeResult& result) {
  --pending_;
  Tile& tile = tiles_[index];
  if (!result.ok()) {
    // Not a picture after all (truncated, corrupt, too large): a marked tile, not chosen.
    tile.state = TileState::kBroken;
    auto* note = tile.node->add_child(std::make_unique<TextBox>(
        "Cannot be shown", TextFormat{.size = 13, .color = theme::kGrey, .align = Align::kCenter}));
    note->set_box_size(kTile - 16, 20);
    note->set_position(8, kTile / 2 - 10);
    note->set_touchable(false);
    return;
  }
  tile.state = TileState::kShown;
  auto* bitmap =
      tile.node->add_child(std::make_unique<Bitmap>(middle_square(result.image().picture)));
  bitmap->set_name("picker_thumbnail");
  bitmap->set_smoothing(true);
  bitmap->set_display_size(kTile, kTile);
  bitmap->set_touchable(false);
}

void PhotoPicker::choose(size_t index, Point released_at) {
  // A drag that ends on a tile is a scroll, not a choice.
  if (beyond_tap_slop(released_at.y - pressed_at_.y)) return;
  if (index >= tiles_.size() || tiles_[index].state == TileState::kBroken) return;
  auto item = std::make_shared<FileMediaItem>(loop_, reader_, files_[index].path, kMaxMediaBytes);
  // After the tap has finished running through the sheet's nodes.
  loop_.post(bind_weak(weak_.get_weak_ptr(), [item](PhotoPicker& self) {
    if (!self.sheet_) return;
    self.close();
    self.completed.emit(item);
  }));
}

void PhotoPicker::cancel() {
  loop_.post(bind_weak(weak_.get_weak_ptr(), [](PhotoPicker& self) {
    if (!self.sheet_) return;
    self.close();
    self.cancelled.emit();
  }));
}

void PhotoPicker::close() {
  recheck_.stop();
  stage_.on_move().remove({this, nullptr});
  stage_.on_release().remove({this, nullptr});
  stage_.wheel().remove({this, nullptr});
  scroller_.reset();
  tiles_.clear();
  files_.clear();
  grid_ = nullptr;
  status_ = nullptr;
  pending_ = 0;
  scanning_ = false;
  ++launch_;  // answers still on their way belong to a sheet that is gone
  sheet_.reset();
}

}  // namespace kestrum
