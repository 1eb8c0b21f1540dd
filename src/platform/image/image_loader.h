#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/http/http_client.h"
#include "platform/image/decode_pool.h"
#include "platform/image/decoded_image.h"
#include "platform/weak.h"

namespace kestrum {

class Loop;
class ImageLoader;

// Why a picture did not arrive.
enum class ImageFailure {
  kFetch,     // refused, unreachable, an error or redirect status, a scheme not http(s)
  kNotImage,  // the bytes are no picture the app reads
  kTooLarge,  // the body or the picture's size exceeds the limits
  kCorrupt,   // a picture, but broken or cut short
};

std::string_view to_string(ImageFailure failure);

struct ImageHandlers {
  std::function<void(DecodedImage)> on_image;
  std::function<void(ImageFailure)> on_failure;
};

// One load as its receiver holds it. Dropping or resetting the handle cancels the load: a
// queued fetch is taken out of the queue unsent, and nothing of a fetch or decode already
// running reaches the handlers afterwards. Loop thread only.
class ImageLoad {
 public:
  ImageLoad() = default;
  ~ImageLoad() { cancel(); }
  ImageLoad(ImageLoad&& other) noexcept;
  ImageLoad& operator=(ImageLoad&& other) noexcept;
  ImageLoad(const ImageLoad&) = delete;
  ImageLoad& operator=(const ImageLoad&) = delete;

  void cancel();
  // Handed out and not yet answered or cancelled.
  bool active() const;

 private:
  friend class ImageLoader;
  ImageLoad(WeakPtr<ImageLoader> loader, uint64_t id) : loader_(std::move(loader)), id_(id) {}

  WeakPtr<ImageLoader> loader_;
  uint64_t id_ = 0;
};

// Fetches pictures over the app's HTTP client and decodes them on a pool of its own. Loads
// are served in request order with at most kMaxFetches fetches in flight, so a page of many
// photos fills from the top and leaves the app's own requests free to pass; the decode pool
// also works in request order. Answers arrive on the loop's thread.
class ImageLoader {
 public:
  static constexpr int kMaxFetches = 4;

  ImageLoader(Loop& loop, HttpClient& http,
              int decode_threads = DecodePool::default_thread_count());
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Fetches `url` (GET, no body, no header of ours, the body capped at the encoded-size
  // limit) and decodes it to cover `box`'s fit.
  [[nodiscard]] ImageLoad load(std::string url, DecodeBox box, ImageHandlers handlers);
  // Decodes bytes the app already holds (a photo from the camera or the library).
  [[nodiscard]] ImageLoad decode(std::string bytes, DecodeBox box, ImageHandlers handlers);

  // Loads queued, fetching or decoding, decodes of held bytes included.
  int pending() const;
  // Fetches sent and not yet answered (cancelled ones included: they still hold a slot).
  int fetching() const { return fetching_; }

  // Device pixels per stage pixel of what is drawn: image boxes ask for pictures this much
  // larger than their box. The desktop host sets it from its window; 1 elsewhere.
  double render_scale() const { return render_scale_; }
  void set_render_scale(double scale) { render_scale_ = scale > 0 ? scale : 1; }

 private:
  friend class ImageLoad;
  enum class Step { kQueued, kFetching, kDecoding };
  struct Entry {
    std::string url_or_bytes;
    DecodeBox box;
    ImageHandlers handlers;
    Step step = Step::kQueued;
    bool cancelled = false;
    // The loader as the decode's answer sees it: null once this load is cancelled (the
    // entry goes) or the loader is gone.
    std::unique_ptr<WeakPtrFactory<ImageLoader>> alive;
  };

  ImageLoad add(Entry entry);
  void cancel(uint64_t id);
  bool active(uint64_t id) const;
  void pump();
  void fetch(uint64_t id, Entry& entry);
  void fetched_response(uint64_t id, const HttpResponse& response);
  void fetched(uint64_t id, std::string body);
  void fetch_failed(uint64_t id, const HttpError& error);
  void start_decode(uint64_t id, Entry& entry, std::string bytes);
  void decoded(uint64_t id, DecodeResult result);
  void finish_failed(uint64_t id, ImageFailure failure);

  HttpClient& http_;
  DecodePool pool_;
  std::map<uint64_t, Entry> entries_;
  std::deque<uint64_t> queue_;
  uint64_t next_id_ = 1;
  int fetching_ = 0;
  double render_scale_ = 1;
  WeakPtrFactory<ImageLoader> weak_{this};  // last: turns null before the rest goes
};

}  // namespace kestrum
