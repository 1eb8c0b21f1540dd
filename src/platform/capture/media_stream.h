#pragma once
#include <cstdint>
#include <vector>

#include "platform/signal.h"
#include "platform/weak.h"

namespace kestrum {

// The data of a media item opened for reading. A synchronous stream holds every byte from
// the start; an asynchronous one fills later, on the loop's thread, and then signals
// completion once.
class MediaStream {
 public:
  enum class Arrival { kSynchronous, kAsynchronous };

  // Synchronous: the bytes are all there.
  explicit MediaStream(std::vector<uint8_t> bytes);
  // Asynchronous: empty until the producer delivers.
  MediaStream();
  MediaStream(const MediaStream&) = delete;
  MediaStream& operator=(const MediaStream&) = delete;

  bool asynchronous() const { return arrival_ == Arrival::kAsynchronous; }
  bool complete() const { return complete_; }
  // Every byte that has arrived so far, copied into a new buffer.
  std::vector<uint8_t> read_all() const { return bytes_; }
  // Emitted on the loop's thread when an asynchronous stream has all its bytes (also when
  // reading failed: the stream is then complete and empty).
  Signal<>& on_complete() { return completed_; }

  // For the producer, on the loop's thread. Only the first delivery counts.
  void deliver(std::vector<uint8_t> bytes);
  // Turns null when the stream dies, so a late read finds nothing to deliver to.
  WeakPtr<MediaStream> weak_ptr() const { return weak_.get_weak_ptr(); }

 private:
  Arrival arrival_;
  bool complete_;
  std::vector<uint8_t> bytes_;
  Signal<> completed_;
  WeakPtrFactory<MediaStream> weak_{this};  // last
};

}  // namespace kestrum
