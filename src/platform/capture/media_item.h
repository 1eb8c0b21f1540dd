#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/media_stream.h"
#include "platform/image/image_limits.h"

namespace kestrum {

class Loop;
class WorkerThread;

// No photo file larger than this is read.
inline constexpr uint64_t kMaxMediaBytes = image_limits::kMaxEncodedBytes;

// A photo a source handed over: its data are read through a stream opened on it.
class MediaItem {
 public:
  virtual ~MediaItem() = default;
  virtual std::unique_ptr<MediaStream> open() = 0;
};

// A still already in memory (the camera's): its stream is synchronous.
class MemoryMediaItem final : public MediaItem {
 public:
  explicit MemoryMediaItem(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::unique_ptr<MediaStream> open() override;

 private:
  std::vector<uint8_t> bytes_;
};

// A picture file (the picker's): each stream reads the file off the loop's thread and
// completes on it. A file that cannot be read completes empty.
class FileMediaItem final : public MediaItem {
 public:
  // Files larger than `max_bytes` are not read (they complete empty).
  FileMediaItem(Loop& loop, WorkerThread& reader, std::string path, uint64_t max_bytes);
  std::unique_ptr<MediaStream> open() override;
  const std::string& path() const { return path_; }

 private:
  Loop& loop_;
  WorkerThread& reader_;
  std::string path_;
  uint64_t max_bytes_;
};

}  // namespace kestrum
