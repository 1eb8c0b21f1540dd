/*
 * Holds a stream's bytes and completion state; streams built from bytes start complete and ignore
 * deliveries.
 */
#include "platform/capture/media_stream.h"

#include <utility>

namespace kestrum {

MediaStream::MediaStream(std::vector<uint8_t> bytes)
    : arrival_(Arrival::kSynchronous), complete_(true), bytes_(std::move(bytes)) {}

MediaStream::MediaStream() : arrival_(Arrival::kAsynchronous), complete_(false) {}

void MediaStream::deliver(std::vector<uint8_t> bytes) {
  if (complete_) return;
  bytes_ = std::move(bytes);
  // Set before emitting, so handlers find the stream complete and its bytes readable.
  complete_ = true;
  completed_.emit();
}

}  // namespace kestrum
