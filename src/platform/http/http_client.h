#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/weak.h"

namespace kestrum {

enum class HttpMethod { kGet, kPost };

// How the body goes out: nothing, the bytes as they are, or a URL-encoded form (the client
// adds the form's standard content type; the caller encodes the fields).
enum class HttpBodyKind { kNone, kRaw, kForm };

struct HttpHeader {
  std::string name;
  std::string value;
  friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  std::string url;
  // At most one header of the app's own.
  std::optional<HttpHeader> header;
  HttpBodyKind body_kind = HttpBodyKind::kNone;
  std::string body;
  // Abandon the request after this long without receiving a byte; none = the client's
  // default (set once at start-up).
  std::optional<int64_t> idle_timeout_ms;
  // Largest answer body accepted; 0 = the client's default. A larger answer is a failure.
  size_t max_response_bytes = 0;
};

struct HttpResponse {
  int status = 0;  // always a success status: error statuses arrive as failures
  std::string body;
};

enum class HttpErrorKind {
  kConnect,    // refused, unreachable, name not resolved, dropped, TLS refused
  kTimeout,    // nothing received for the idle time-out
  kStatus,     // the server answered with a status outside 200..299
  kTooLarge,   // the answer exceeded the size cap
  kMalformed,  // the answer arrived but could not be read (raised by readers above)
  kOther,
};

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::kOther;
  int status = 0;       // the HTTP status for kStatus, else 0
  std::string message;  // for debugging; never carries the URL
};

const char* to_string(HttpErrorKind kind);

using HttpCompleteFn = std::function<void(const HttpResponse&)>;
using HttpFailFn = std::function<void(const HttpError&)>;

// What runs when the answer arrives. The guard is the receiver's weak pointer and cannot be
// left out: once the receiver is gone neither handler runs, so an answer that outlives its
// page never reaches it.
//   http.send(request, {.guard = weak_.get_weak_ptr(),
//                       .on_complete = bind_weak(weak_.get_weak_ptr(), &Page::loaded),
//                       .on_failure = bind_weak(weak_.get_weak_ptr(), &Page::failed)});
struct HttpHandlers {
  WeakGuard guard;
  HttpCompleteFn on_complete = nullptr;
  HttpFailFn on_failure = nullptr;
};

namespace detail {
class HttpCallState;
}

// The caller's side of one request. A request is never cancelled: detaching only makes its
// answer go nowhere. Dropping the handle does not detach, so fire-and-forget requests work.
// Use on the loop's thread only.
class HttpCall {
 public:
  HttpCall() = default;
  explicit HttpCall(std::shared_ptr<detail::HttpCallState> state) : state_(std::move(state)) {}

  // Drops both handlers; safe on an empty or finished call.
  void detach();
  // The answer has not been delivered yet (it may still be in flight when detached).
  bool pending() const;
  // Handlers are still attached and not yet called.
  bool attached() const;
  explicit operator bool() const { return state_ != nullptr; }

 private:
  std::shared_ptr<detail::HttpCallState> state_;
};

class HttpClient {
 public:
  static constexpr int64_t kDefaultIdleTimeoutMs = 1200000;
  static constexpr size_t kDefaultMaxResponseBytes = size_t{8} << 20;

  virtual ~HttpClient() = default;

  // Sends the request; exactly one handler runs later on the loop's thread, never inside
  // send() itself, unless the call is detached first.
  virtual HttpCall send(HttpRequest request, HttpHandlers handlers) = 0;

  // Requests sent whose answer has not yet been delivered on the loop's thread (detached
  // ones included). Thread-safe: the driver's settle waits for this to reach 0.
  int outstanding() const { return outstanding_->load(); }

  void set_default_idle_timeout_ms(int64_t ms) { default_idle_timeout_ms_ = ms; }
  int64_t default_idle_timeout_ms() const { return default_idle_timeout_ms_; }

 protected:
  int64_t idle_timeout_for(const HttpRequest& request) const {
    return request.idle_timeout_ms.value_or(default_idle_timeout_ms_);
  }
  // Shared with calls in flight, which may be delivered after the client is gone.
  std::shared_ptr<std::atomic<int>> outstanding_ = std::make_shared<std::atomic<int>>(0);

 private:
  std::atomic<int64_t> default_idle_timeout_ms_{kDefaultIdleTimeoutMs};
};

}  // namespace kestrum
