#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/capture/camera_frame.h"
#include "platform/capture/media_source.h"
#include "platform/weak.h"

namespace kestrum {

class Bitmap;
class Button;
class CaptureSheet;
class Loop;
class Stage;
class TextBox;

// The desktop's camera: a V4L2 device (the one named, else the first that captures). A
// launch opens a viewfinder sheet with a live preview, Take and Cancel; the device is open
// and its capture thread runs only while the sheet is. The first frames are dropped so the
// exposure can settle; Take makes the next frame the still, in memory.
class V4l2Camera final : public MediaSource {
 public:
  // Frames dropped after the device starts, before any is shown or taken.
  static constexpr int kWarmUpFrames = 8;

  V4l2Camera(Loop& loop, Stage& stage, std::optional<std::string> device);
  ~V4l2Camera() override;

  bool supported() const override;
  void launch() override;
  // Whether the device can be opened now (the desktop's camera permission).
  bool device_opens() const;
  // The sheet is open and the capture thread runs.
  bool open() const { return sheet_ != nullptr; }

 private:
  struct Session {
    std::atomic<bool> stop{false};
    std::atomic<bool> take{false};
    std::atomic<bool> preview_pending{false};
  };
  std::optional<std::string> device_path() const;
  void show_preview(const std::shared_ptr<Session>& session, Picture picture);
  void finish_with_still(const std::shared_ptr<Session>& session, StillResult still);
  void finish_with_error(const std::shared_ptr<Session>& session, const std::string& error);
  void cancel();
  void take();
  // Stops the thread and closes the sheet.
  void close();

  Loop& loop_;
  Stage& stage_;
  std::optional<std::string> device_;
  std::unique_ptr<CaptureSheet> sheet_;
  Bitmap* preview_ = nullptr;
  TextBox* status_ = nullptr;
  Button* take_button_ = nullptr;
  std::shared_ptr<Session> session_;
  std::thread thread_;
  WeakPtrFactory<V4l2Camera> weak_{this};  // last
};

}  // namespace kestrum
