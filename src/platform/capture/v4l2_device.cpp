/*
 * Streams frames from a Linux video device through memory-mapped buffers. start() opens the
 * device, picks a format, maps and queues the buffers and turns streaming on, in that order;
 * next_frame() then takes a filled buffer, copies it and hands the buffer back. Streaming goes
 * through libv4l2, which can convert other formats to RGB, while the probes behind
 * first_capture_device() and can_open() use plain system calls. A V4l2Device owns its descriptor
 * and mappings and releases them in its destructor.
 */
#include "platform/capture/v4l2_device.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/image/image_limits.h"

namespace kestrum {

namespace {

constexpr int kMaxDeviceNumber = 64;
constexpr unsigned kBufferCount = 4;

// Reads errno, so it has to be called right after the failure, before another call can overwrite
// it.
std::string system_text() {
  return std::strerror(errno);
}

int xioctl(int fd, unsigned long request, void* arg) {  // NOLINT(google-runtime-int)
  int r;
  do {
    r = v4l2_ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

bool is_capture(const v4l2_capability& cap) {
  // capabilities covers the whole physical device and device_caps just this node, so the latter
  // counts when the driver fills it in. Streaming is required because frames arrive through mapped
  // buffers.
  const uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? cap.device_caps : cap.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0 && (caps & V4L2_CAP_STREAMING) != 0;
}

bool plain_capture_device(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  v4l2_capability cap{};
  const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && is_capture(cap);
  ::close(fd);
  return ok;
}

bool format_offered(int fd, uint32_t fourcc, bool native_only) {
  v4l2_fmtdesc desc{};
  desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  for (desc.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
    if (desc.pixelformat != fourcc) continue;
    // libv4l2 also lists formats it produces by software conversion and flags them as emulated;
    // those do not come straight from the camera.
    if (native_only && (desc.flags & V4L2_FMT_FLAG_EMULATED) != 0) continue;
    return true;
  }
  return false;
}

// The largest frame size of a format that the image limits allow.
std::pair<uint32_t, uint32_t> largest_size(int fd, uint32_t fourcc) {
  // This size stands when the driver lists no sizes or none within the limits.
  std::pair<uint32_t, uint32_t> best{640, 480};
  uint64_t best_area = 0;
  v4l2_frmsizeenum size{};
  size.pixel_format = fourcc;
  for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
    uint32_t w = 0, h = 0;
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      w = size.discrete.width;
      h = size.discrete.height;
    } else {
      // A stepwise or continuous entry describes the whole range by itself, so its maximum is
      // clamped and the loop ends after it.
      w = std::min<uint32_t>(size.stepwise.max_width, image_limits::kMaxSide);
      h = std::min<uint32_t>(size.stepwise.max_height, image_limits::kMaxSide);
    }
    if (!image_limits::size_allowed(w, h)) continue;
    const uint64_t area = uint64_t{w} * h;
    if (area > best_area) {
      best_area = area;
      best = {w, h};
    }
    if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
  }
  return best;
}

}  // namespace

std::optional<std::string> V4l2Device::first_capture_device() {
  for (int n = 0; n < kMaxDeviceNumber; ++n) {
    const std::string path = "/dev/video" + std::to_string(n);
    // Device numbers can have gaps, so a missing node does not end the search.
    if (::access(path.c_str(), F_OK) != 0) continue;
    if (plain_capture_device(path)) return path;
  }
  return std::nullopt;
}

bool V4l2Device::can_open(const std::string& path) {
  return plain_capture_device(path);
}

std::unique_ptr<V4l2Device> V4l2Device::start(const std::string& path, std::string& error) {
  const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = system_text();
    return nullptr;
  }
  // From here the object owns fd, so the early returns below close it through the destructor.
  std::unique_ptr<V4l2Device> device(new V4l2Device(fd));
  v4l2_capability cap{};
  if (xioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) {
    error = system_text();
    return nullptr;
  }
  if (!is_capture(cap)) {
    error = std::strerror(ENODEV);
    return nullptr;
  }
  if (!device->choose_format(error) || !device->map_buffers(error)) return nullptr;
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(fd, VIDIOC_STREAMON, &type) != 0) {
    error = system_text();
    return nullptr;
  }
  device->streaming_ = true;
  return device;
}

bool V4l2Device::choose_format(std::string& error) {
  // Motion JPEG straight from the device keeps the still as the camera made it.
  uint32_t fourcc = V4L2_PIX_FMT_RGB24;
  if (format_offered(fd_, V4L2_PIX_FMT_MJPEG, true)) {
    fourcc = V4L2_PIX_FMT_MJPEG;
  } else if (format_offered(fd_, V4L2_PIX_FMT_JPEG, true)) {
    fourcc = V4L2_PIX_FMT_JPEG;
  }
  const auto [w, h] = largest_size(fd_, fourcc);
  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  fmt.fmt.pix.width = w;
  fmt.fmt.pix.height = h;
  fmt.fmt.pix.pixelformat = fourcc;
  fmt.fmt.pix.field = V4L2_FIELD_NONE;
  // The driver may adjust the format and size instead of failing, so what follows reads them back
  // from fmt and checks them again.
  if (xioctl(fd_, VIDIOC_S_FMT, &fmt) != 0) {
    error = system_text();
    return false;
  }
  const uint32_t got = fmt.fmt.pix.pixelformat;
  if (got == V4L2_PIX_FMT_MJPEG || got == V4L2_PIX_FMT_JPEG) {
    format_ = CameraFrame::Format::kMotionJpeg;
  } else if (got == V4L2_PIX_FMT_RGB24) {
    format_ = CameraFrame::Format::kRgb24;
  } else {
    error = std::strerror(EINVAL);
    return false;
  }
  width_ = static_cast<int>(fmt.fmt.pix.width);
  height_ = static_cast<int>(fmt.fmt.pix.height);
  // A line length of zero is taken as packed RGB: a width of 640 gives 1920 bytes.
  stride_ = fmt.fmt.pix.bytesperline != 0 ? static_cast<int>(fmt.fmt.pix.bytesperline) : width_ * 3;
  if (!image_limits::size_allowed(width_, height_)) {
    error = std::strerror(EINVAL);
    return false;
  }
  return true;
}

bool V4l2Device::map_buffers(std::string& error) {
  v4l2_requestbuffers req{};
  req.count = kBufferCount;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (xioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count == 0) {
    error = req.count == 0 ? std::strerror(ENOMEM) : system_text();
    return false;
  }
  // req.count now holds what the driver granted, which can differ from the four asked for.
  for (uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = i;
    if (xioctl(fd_, VIDIOC_QUERYBUF, &buf) != 0) {
      error = system_text();
      return false;
    }
    void* start =
        v4l2_mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
    if (start == MAP_FAILED) {
      error = system_text();
      return false;
    }
    // Recorded before queueing, so that if VIDIOC_QBUF fails the destructor still unmaps it.
    buffers_.push_back({start, buf.length});
    if (xioctl(fd_, VIDIOC_QBUF, &buf) != 0) {
      error = system_text();
      return false;
    }
  }
  return true;
}

// Gives a frame, or nothing with an empty error when none came in time or the wait was
// interrupted, or nothing with the error text on a failure. The capture loop relies on the
// difference to go on waiting or give up.
std::optional<CameraFrame> V4l2Device::next_frame(int timeout_ms, std::string& error) {
  error.clear();
  fd_set fds;
  FD_ZERO(&fds);
  FD_SET(fd_, &fds);
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  const int ready = ::select(fd_ + 1, &fds, nullptr, nullptr, &tv);
  if (ready < 0) {
    if (errno != EINTR) error = system_text();
    return std::nullopt;
  }
  if (ready == 0) return std::nullopt;
  v4l2_buffer buf{};
  buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buf.memory = V4L2_MEMORY_MMAP;
  if (xioctl(fd_, VIDIOC_DQBUF, &buf) != 0) {
    // The descriptor is non-blocking, so EAGAIN means no filled buffer was ready and is not a
    // failure.
    if (errno != EAGAIN) error = system_text();
    return std::nullopt;
  }
  std::optional<CameraFrame> frame;
  if (buf.index < buffers_.size()) {
    const auto* data = static_cast<const uint8_t*>(buffers_[buf.index].start);
    const size_t used = std::min<size_t>(buf.bytesused, buffers_[buf.index].length);
    // The bytes are copied out because the driver may overwrite the buffer once it is queued again
    // below.
    frame = CameraFrame{format_, width_, height_, stride_, std::vector<uint8_t>(data, data + used)};
  }
  if (xioctl(fd_, VIDIOC_QBUF, &buf) != 0) error = system_text();
  return frame;
}

V4l2Device::~V4l2Device() {
  // streaming_ is set only after VIDIOC_STREAMON succeeds, so a half-started device skips this.
  // Streaming stops before the buffers the driver fills are unmapped.
  if (streaming_) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(fd_, VIDIOC_STREAMOFF, &type);
  }
  for (const Buffer& b : buffers_) v4l2_munmap(b.start, b.length);
  v4l2_close(fd_);
}

}  // namespace kestrum
