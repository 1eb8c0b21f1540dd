#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/media_source.h"
#include "platform/capture/picture_scan.h"
#include "platform/display/geometry.h"
#include "platform/one_shot_timer.h"
#include "platform/weak.h"

namespace kestrum {

class Bitmap;
class CaptureSheet;
class Container;
class DecodePool;
class DecodeResult;
class Loop;
class Node;
class Stage;
class TextBox;
class TouchScroller;
class WorkerThread;

// The desktop's photo library: a picker sheet over the pictures folder. The folder is
// scanned off the loop's thread; its pictures show newest first as square thumbnails,
// read and decoded off the loop's thread only for the rows on screen. A tap chooses (the
// item reads its file off the loop's thread too), Cancel and Escape cancel.
class PhotoPicker final : public MediaSource {
 public:
  static constexpr int kColumns = 3;
  static constexpr double kTile = 156;
  static constexpr double kGap = 3;

  // `folder`: the pictures folder; none or missing means the library is not supported.
  PhotoPicker(Loop& loop, Stage& stage, WorkerThread& reader, std::optional<std::string> folder,
              const ScanLimits& limits = {});
  ~PhotoPicker() override;

  bool supported() const override;
  void launch() override;

  bool open() const { return sheet_ != nullptr; }
  // What the open sheet lists, in order (empty until the scan has answered).
  const std::vector<PictureFile>& listed() const { return files_; }
  // Thumbnails asked for or shown so far in this sheet.
  size_t thumbnails_requested() const;
  // Work under way for the open sheet: the scan, thumbnails being read or decoded.
  int pending() const { return pending_ + (scanning_ ? 1 : 0); }

 private:
  enum class TileState { kEmpty, kLoading, kShown, kBroken };
  struct Tile {
    Node* node = nullptr;
    TileState state = TileState::kEmpty;
  };

  void scanned(std::vector<PictureFile> files);
  void build_grid();
  void schedule_check();
  void load_visible();
  void load(size_t index);
  void decode(size_t index, std::string bytes);
  void thumbnail_arrived(size_t index, DecodeResult& result);
  void choose(size_t index, Point released_at);
  void cancel();
  void close();

  Loop& loop_;
  Stage& stage_;
  WorkerThread& reader_;
  std::optional<std::string> folder_;
  ScanLimits limits_;
  std::unique_ptr<DecodePool> pool_;
  std::unique_ptr<CaptureSheet> sheet_;
  std::unique_ptr<TouchScroller> scroller_;
  Container* grid_ = nullptr;
  TextBox* status_ = nullptr;
  std::vector<PictureFile> files_;
  std::vector<Tile> tiles_;
  // Each launch's answers carry its number; a late one for an earlier sheet is dropped.
  uint64_t launch_ = 0;
  int pending_ = 0;
  bool scanning_ = false;
  bool check_posted_ = false;
  Point pressed_at_;
  OneShotTimer recheck_;
  WeakPtrFactory<PhotoPicker> weak_{this};  // last
};

}  // namespace kestrum
