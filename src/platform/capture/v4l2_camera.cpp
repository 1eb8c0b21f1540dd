/*
 * Shows a live camera preview in a sheet and delivers a still, an error or a cancel. launch()
 * builds the sheet and starts a thread that owns the device; the thread leaves the display objects
 * alone and posts closures to the loop, where show_preview() and the finish methods run. In the
 * other direction the loop steers the thread through the atomic flags of a shared Session. An open
 * sheet ends through close(), which joins the thread before the sheet is dropped.
 */
#include "platform/capture/v4l2_camera.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/capture/capture_sheet.h"
#include "platform/capture/v4l2_device.h"
#include "platform/display/bitmap.h"
#include "platform/display/button.h"
#include "platform/display/container.h"
#include "platform/display/shape.h"
#include "platform/display/stage.h"
#include "platform/display/text_box.h"
#include "platform/loop.h"

namespace kestrum {

namespace {

// The viewfinder's box on the stage, under the sheet's title bar and above the controls.
constexpr Rect kPreviewBox{0, CaptureSheet::kHeaderHeight, 480, 580};
// The stop flag is looked at only between waits, so this also bounds how long close() blocks on an
// idle device. With 25 silent waits allowed, a mute device is given up after about 5 s.
constexpr int kFrameWaitMs = 200;
// No frame for this long means the device stopped answering.
constexpr int kMaxSilentWaits = 25;
// Frames in a row that cannot be read before the device counts as broken.
constexpr int kMaxUnreadable = 10;

}  // namespace

V4l2Camera::V4l2Camera(Loop& loop, Stage& stage, std::optional<std::string> device)
    : loop_(loop), stage_(stage), device_(std::move(device)) {}

V4l2Camera::~V4l2Camera() {
  close();
}

std::optional<std::string> V4l2Camera::device_path() const {
  if (device_) return device_;
  // With no device named, the search runs afresh on each call, so a camera plugged in later is
  // found.
  return V4l2Device::first_capture_device();
}

bool V4l2Camera::supported() const {
  if (device_) return V4l2Device::can_open(*device_);
  return V4l2Device::first_capture_device().has_value();
}

bool V4l2Camera::device_opens() const {
  const auto path = device_path();
  return path && V4l2Device::can_open(*path);
}

void V4l2Camera::launch() {
  if (sheet_) return;
  const auto path = device_path();
  if (!path) {
    // The device vanished since supported() said yes.
    loop_.post(bind_weak(weak_.get_weak_ptr(),
                         [](V4l2Camera& self) { self.failed.emit(std::strerror(ENODEV)); }));
    return;
  }
  sheet_ = std::make_unique<CaptureSheet>(stage_, "camera", "Take a photo");
  sheet_->cancelled.add({this, nullptr}, [this] { cancel(); });
  Container& body = sheet_->body();
  auto* black = body.emplace_child<Shape>("camera_viewfinder");
  black->fill_rect(kPreviewBox.x, kPreviewBox.y, kPreviewBox.width, kPreviewBox.height, 0x000000);
  preview_ = body.emplace_child<Bitmap>();
  preview_->set_name("camera_preview");
  preview_->set_smoothing(true);
  preview_->set_visible(false);
  status_ = body.add_child(std::make_unique<TextBox>(
      "Starting the camera…",
      TextFormat{.size = 18, .color = theme::kMidGrey, .align = Align::kCenter}));
  status_->set_name("camera_status");
  status_->set_box_size(440, 30);
  status_->set_position(20, kPreviewBox.y + kPreviewBox.height / 2 - 15);
  take_button_ = body.emplace_child<Button>("camera_take", "Take photo", 220, 56);
  take_button_->set_position((480 - 220) / 2,
                             kPreviewBox.bottom() + (800 - kPreviewBox.bottom() - 56) / 2);
  take_button_->set_enabled(false);
  take_button_->on_tap().add({this, nullptr}, [this](const PointerEvent&) { take(); });

  auto session = std::make_shared<Session>();
  session_ = session;
  thread_ = std::thread([path = *path, &loop = loop_, weak = weak_.get_weak_ptr(), session] {
    // Every answer goes to the loop, and only to this launch's session.
    auto post = [&](std::function<void(V4l2Camera&)> fn) {
      loop.post([weak, session, fn = std::move(fn)] {
        V4l2Camera* self = weak.get();
        // This runs on the loop's thread and drops closures queued by a launch that has since
        // closed, even if a new sheet is open by then.
        if (self != nullptr && self->session_ == session) fn(*self);
      });
    };
    std::string error;
    auto device = V4l2Device::start(path, error);
    if (!device) {
      post([error](V4l2Camera& c) { c.finish_with_error(c.session_, error); });
      return;
    }
    int frames = 0, silent = 0, unreadable = 0;
    while (!session->stop) {
      auto frame = device->next_frame(kFrameWaitMs, error);
      if (!frame) {
        // No frame and no error means nothing has come yet; the 25th such wait in a row is
        // reported as a timeout.
        if (error.empty() && ++silent < kMaxSilentWaits) continue;
        if (error.empty()) error = std::strerror(ETIMEDOUT);
        post([error](V4l2Camera& c) { c.finish_with_error(c.session_, error); });
        return;
      }
      silent = 0;
      // Frames 1 to 8 are dropped and the 9th is the first one used.
      if (++frames <= kWarmUpFrames) continue;
      // Looked at before preview_pending, so a preview the loop has yet to draw does not delay the
      // still.
      if (session->take) {
        StillResult still = still_from_frame(*frame);
        post([still = std::move(still)](V4l2Camera& c) mutable {
          c.finish_with_still(c.session_, std::move(still));
        });
        return;
      }
      if (session->preview_pending) continue;  // the loop has not drawn the last one yet
      auto picture = preview_from_frame(*frame, static_cast<int>(kPreviewBox.width),
                                        static_cast<int>(kPreviewBox.height));
      if (!picture) {
        if (++unreadable < kMaxUnreadable) continue;
        post([](V4l2Camera& c) { c.finish_with_error(c.session_, kUnreadableFrame); });
        return;
      }
      unreadable = 0;
      session->preview_pending = true;
      // std::function needs a copyable closure; the shared pointer lets it be copied without
      // copying the picture.
      post([picture = std::make_shared<Picture>(std::move(*picture))](V4l2Camera& c) {
        c.show_preview(c.session_, std::move(*picture));
      });
    }
  });
}

void V4l2Camera::show_preview(const std::shared_ptr<Session>& session, Picture picture) {
  // Cleared before the early return, or the thread would send no further preview.
  session->preview_pending = false;
  if (!sheet_ || picture.empty()) return;
  // A 640x480 picture in the 480x580 box gets min(0.75, 1.21) = 0.75, so it shows at 480x360 with
  // 110 free above and below.
  const double s =
      std::min(kPreviewBox.width / picture.width(), kPreviewBox.height / picture.height());
  const double w = picture.width() * s;
  const double h = picture.height() * s;
  preview_->set_picture(std::move(picture));
  preview_->set_display_size(w, h);
  preview_->set_position(kPreviewBox.x + (kPreviewBox.width - w) / 2,
                         kPreviewBox.y + (kPreviewBox.height - h) / 2);
  preview_->set_visible(true);
  status_->set_visible(false);
  take_button_->set_enabled(true);
}

void V4l2Camera::take() {
  // A preview still queued can enable the button again after a tap, so it is this flag that makes
  // a second take do nothing.
  if (!session_ || session_->take) return;
  session_->take = true;
  take_button_->set_enabled(false);
}

void V4l2Camera::finish_with_still(const std::shared_ptr<Session>&, StillResult still) {
  // Closing first means the sheet and the device are already released when the receiver runs, so
  // it may launch again.
  close();
  if (still.ok()) {
    completed.emit(std::make_shared<MemoryMediaItem>(std::move(still.jpeg)));
  } else {
    failed.emit(still.error);
  }
}

void V4l2Camera::finish_with_error(const std::shared_ptr<Session>&, const std::string& error) {
  close();
  failed.emit(error);
}

void V4l2Camera::cancel() {
  // Called from the sheet's own signal: close after it has finished dispatching.
  loop_.post(bind_weak(weak_.get_weak_ptr(), [](V4l2Camera& self) {
    // A still or an error may have closed the sheet before this task ran; then that answer stands
    // and no cancel follows.
    if (!self.sheet_) return;
    self.close();
    self.cancelled.emit();
  }));
}

// Runs on the loop's thread and blocks until the capture thread has left its loop and released the
// device. Resetting session_ then makes closures already queued fail their check, and the node
// pointers are cleared because the nodes belong to the sheet. Each step tolerates nothing being
// open, so the destructor can call it at any time.
void V4l2Camera::close() {
  if (session_) session_->stop = true;
  if (thread_.joinable()) thread_.join();
  session_.reset();
  preview_ = nullptr;
  status_ = nullptr;
  take_button_ = nullptr;
  sheet_.reset();
}

}  // namespace kestrum
