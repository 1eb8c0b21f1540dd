#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/camera_frame.h"

namespace kestrum {

// A V4L2 capture device through libv4l2, streaming frames at its largest size within the
// image limits: motion JPEG where the device sends it, else RGB through libv4l2's
// conversion. Errors are the system's own texts. Used on the capture thread only.
class V4l2Device {
 public:
  // The first /dev/videoN that can capture video; none when there is none.
  static std::optional<std::string> first_capture_device();
  // Whether `path` is a capture device that can be opened now (and closes it again).
  static bool can_open(const std::string& path);

  // Opens and starts streaming; nullptr with `error` set when it cannot.
  static std::unique_ptr<V4l2Device> start(const std::string& path, std::string& error);
  ~V4l2Device();
  V4l2Device(const V4l2Device&) = delete;
  V4l2Device& operator=(const V4l2Device&) = delete;

  // The next frame, waiting at most `timeout_ms`; none with `error` set on failure (empty
  // error: no frame came in time).
  std::optional<CameraFrame> next_frame(int timeout_ms, std::string& error);
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Buffer {
    void* start = nullptr;
    size_t length = 0;
  };
  explicit V4l2Device(int fd) : fd_(fd) {}
  bool choose_format(std::string& error);
  bool map_buffers(std::string& error);

  int fd_;
  CameraFrame::Format format_ = CameraFrame::Format::kRgb24;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<Buffer> buffers_;
  bool streaming_ = false;
};

}  // namespace kestrum
