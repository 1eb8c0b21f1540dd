/*
 * Opens photo data as streams: memory items complete at once, file items after a read on the
 * worker thread.
 */
#include "platform/capture/media_item.h"

#include "platform/capture/file_bytes.h"
#include "platform/capture/worker_thread.h"
#include "platform/loop.h"

namespace kestrum {

std::unique_ptr<MediaStream> MemoryMediaItem::open() {
  return std::make_unique<MediaStream>(bytes_);
}

FileMediaItem::FileMediaItem(Loop& loop, WorkerThread& reader, std::string path, uint64_t max_bytes)
    : loop_(loop), reader_(reader), path_(std::move(path)), max_bytes_(max_bytes) {}

std::unique_ptr<MediaStream> FileMediaItem::open() {
  auto stream = std::make_unique<MediaStream>();
  // Captures copies and a weak pointer, not the item, which may be gone before the read runs.
  reader_.run([&loop = loop_, path = path_, max = max_bytes_, weak = stream->weak_ptr()] {
    auto bytes = read_file_bytes(path, max).value_or(std::vector<uint8_t>{});
    loop.post([weak, bytes = std::move(bytes)]() mutable {
      // Checked on the loop's thread, since the caller may have dropped the stream meanwhile.
      if (MediaStream* target = weak.get()) target->deliver(std::move(bytes));
    });
  });
  return stream;
}

}  // namespace kestrum
