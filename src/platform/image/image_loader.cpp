/*
 * Takes a load from queue to fetch to decode, with an entry keyed by id that is erased before its
 * handler runs. At most kMaxFetches requests are out at once, and an answer frees its slot and
 * pumps the queue. decode() skips queue and fetch and goes straight to the pool. An ImageLoad
 * reaches its entry by id through a weak pointer, so it may outlive both entry and loader.
 * Entries, queue and counter have no lock: answers return on the loop's thread, and calls must
 * come from there too.
 */
#include "platform/image/image_loader.h"

#include <algorithm>
#include <utility>

#include "platform/image/image_limits.h"

namespace kestrum {

std::string_view to_string(ImageFailure failure) {
  switch (failure) {
    case ImageFailure::kFetch:
      return "fetch failed";
    case ImageFailure::kNotImage:
      return "not an image";
    case ImageFailure::kTooLarge:
      return "too large";
    case ImageFailure::kCorrupt:
      return "corrupt";
  }
  return "fetch failed";
}

namespace {

// A decode never yields kFetch, which is kept for failed requests.
ImageFailure failure_of(DecodeError error) {
  switch (error) {
    case DecodeError::kNotImage:
      return ImageFailure::kNotImage;
    case DecodeError::kTooLarge:
      return ImageFailure::kTooLarge;
    case DecodeError::kCorrupt:
      return ImageFailure::kCorrupt;
  }
  return ImageFailure::kCorrupt;
}

}  // namespace

// The source is left with no loader and id 0, so cancelling it afterwards does nothing.
ImageLoad::ImageLoad(ImageLoad&& other) noexcept
    : loader_(std::exchange(other.loader_, {})), id_(std::exchange(other.id_, 0)) {}

ImageLoad& ImageLoad::operator=(ImageLoad&& other) noexcept {
  if (this != &other) {
    // The load held so far is cancelled before it is replaced. Without the self-assignment test
    // above, a handle assigned to itself would cancel its own load.
    cancel();
    loader_ = std::exchange(other.loader_, {});
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ImageLoad::cancel() {
  // Does nothing when the loader is gone, and resetting the handle makes a second cancel harmless.
  if (ImageLoader* loader = loader_.get()) loader->cancel(id_);
  loader_.reset();
  id_ = 0;
}

bool ImageLoad::active() const {
  ImageLoader* loader = loader_.get();
  return loader && loader->active(id_);
}

ImageLoader::ImageLoader(Loop& loop, HttpClient& http, int decode_threads)
    : http_(http), pool_(loop, decode_threads) {}

ImageLoader::~ImageLoader() = default;

ImageLoad ImageLoader::load(std::string url, DecodeBox box, ImageHandlers handlers) {
  Entry entry;
  entry.url_or_bytes = std::move(url);
  entry.box = box;
  entry.handlers = std::move(handlers);
  return add(std::move(entry));
}

ImageLoad ImageLoader::decode(std::string bytes, DecodeBox box, ImageHandlers handlers) {
  // Ids count up and are not handed out again, so a stale handle cannot reach a later load.
  const uint64_t id = next_id_++;
  Entry& entry = entries_[id];
  entry.box = box;
  entry.handlers = std::move(handlers);
  start_decode(id, entry, std::move(bytes));
  return ImageLoad(weak_.get_weak_ptr(), id);
}

ImageLoad ImageLoader::add(Entry entry) {
  const uint64_t id = next_id_++;
  entries_.emplace(id, std::move(entry));
  queue_.push_back(id);
  // This may send the request before the handle is returned; the answer still comes later, because
  // send() never runs a handler inside itself.
  pump();
  return ImageLoad(weak_.get_weak_ptr(), id);
}

int ImageLoader::pending() const {
  // Decodes of cancelled loads are still counted by the pool until it drops them.
  const auto decoding = std::count_if(entries_.begin(), entries_.end(), [](const auto& e) {
    return e.second.step == Step::kDecoding;
  });
  // Decoding entries are left to the pool's count so that they are not counted twice: 5 entries
  // with 2 decoding, and a pool count of 3 because of one cancelled decode, give 5 - 2 + 3 = 6.
  return static_cast<int>(entries_.size() - decoding) + pool_.pending();
}

bool ImageLoader::active(uint64_t id) const {
  auto it = entries_.find(id);
  // A cancelled fetch keeps its entry until the answer comes, but no longer counts as active.
  return it != entries_.end() && !it->second.cancelled;
}

void ImageLoader::cancel(uint64_t id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  Entry& entry = it->second;
  switch (entry.step) {
    case Step::kQueued:
      std::erase(queue_, id);  // never sent
      entries_.erase(it);
      break;
    case Step::kFetching:
      // The request still holds its slot until its answer comes; the answer goes nowhere.
      entry.cancelled = true;
      // Releases what the handlers captured now rather than when the answer comes.
      entry.handlers = {};
      break;
    case Step::kDecoding:
      entries_.erase(it);  // drops `alive`, so the result is dropped
      break;
  }
}

// Runs after each add and each answer, sending in the order the loads were queued while slots are
// free.
void ImageLoader::pump() {
  while (fetching_ < kMaxFetches && !queue_.empty()) {
    const uint64_t id = queue_.front();
    queue_.pop_front();
    auto it = entries_.find(id);
    if (it != entries_.end()) fetch(id, it->second);
  }
}

void ImageLoader::fetch(uint64_t id, Entry& entry) {
  // From here on cancel() marks the entry instead of erasing it, as the slot is taken.
  entry.step = Step::kFetching;
  ++fetching_;
  HttpRequest request;
  request.method = HttpMethod::kGet;
  request.url = std::move(entry.url_or_bytes);
  // The same cap as in decode_image(), so an oversized file already fails as a request;
  // fetch_failed() reports it as kTooLarge.
  request.max_response_bytes = image_limits::kMaxEncodedBytes;
  // The call is never detached: its answer frees the slot even after a cancel.
  const auto weak = weak_.get_weak_ptr();
  http_.send(std::move(request),
             {.guard = weak,
              .on_complete = bind_weak(weak, &ImageLoader::fetched_response, id),
              .on_failure = bind_weak(weak, &ImageLoader::fetch_failed, id)});
}

void ImageLoader::fetched_response(uint64_t id, const HttpResponse& response) {
  // The response is const, so the body is copied once here and then moved on to the pool.
  fetched(id, response.body);
}

void ImageLoader::fetched(uint64_t id, std::string body) {
  --fetching_;
  auto it = entries_.find(id);
  if (it != entries_.end()) {
    if (it->second.cancelled)
      entries_.erase(it);
    else
      start_decode(id, it->second, std::move(body));
  }
  // Pumped even when the load was cancelled, since its slot is free for a queued one either way.
  pump();
}

void ImageLoader::fetch_failed(uint64_t id, const HttpError& error) {
  // The slot is given back before the failure handler runs, so a load started in that handler can
  // use it at once.
  --fetching_;
  auto it = entries_.find(id);
  if (it != entries_.end()) {
    if (it->second.cancelled)
      entries_.erase(it);
    else
      finish_failed(id, error.kind == HttpErrorKind::kTooLarge ? ImageFailure::kTooLarge
                                                               : ImageFailure::kFetch);
  }
  pump();
}

void ImageLoader::start_decode(uint64_t id, Entry& entry, std::string bytes) {
  entry.step = Step::kDecoding;
  entry.url_or_bytes.clear();
  // Each decode gets a weak factory of its own, owned by its entry. Erasing the entry thus expires
  // the guard of this one decode, while the loader and its other decodes carry on.
  entry.alive = std::make_unique<WeakPtrFactory<ImageLoader>>(this);
  const auto alive = entry.alive->get_weak_ptr();
  pool_.decode(std::move(bytes), entry.box, alive,
               bind_weak(alive, [id](ImageLoader& loader, DecodeResult result) {
                 loader.decoded(id, std::move(result));
               }));
}

void ImageLoader::decoded(uint64_t id, DecodeResult result) {
  if (!result.ok()) return finish_failed(id, failure_of(result.error()));
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  // Out of the books before the handler runs: it may start a new load or drop its box.
  auto on_image = std::move(it->second.handlers.on_image);
  entries_.erase(it);
  if (on_image) on_image(std::move(result).take());
}

void ImageLoader::finish_failed(uint64_t id, ImageFailure failure) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  // Moved out and erased first, as in decoded(): the handler may start or cancel loads, which
  // changes entries_ and could invalidate the iterator.
  auto on_failure = std::move(it->second.handlers.on_failure);
  entries_.erase(it);
  if (on_failure) on_failure(failure);
}

}  // namespace kestrum
