#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/http_call_state.h"
#include "platform/http/http_client.h"

namespace kestrum {

// Test double: records every request and lets the test answer or fail each one, in any
// order. Answers are delivered at once, on the calling (loop) thread.
class FakeHttp final : public HttpClient {
 public:
  struct Sent {
    HttpRequest request;
    int64_t idle_timeout_ms = 0;  // the time-out the request went out with
    bool answered = false;
  };

  HttpCall send(HttpRequest request, HttpHandlers handlers) override;

  // Every request ever sent, in sending order.
  const std::vector<Sent>& sent() const { return sent_; }
  size_t count() const { return sent_.size(); }
  const HttpRequest& request(size_t index) const { return sent_.at(index).request; }
  const HttpRequest& last() const { return sent_.back().request; }
  // Requests not yet answered or failed.
  size_t pending_count() const;
  // Index of the oldest unanswered request whose URL starts with `url_prefix`.
  std::optional<size_t> find_pending(std::string_view url_prefix) const;
  // URLs of every request sent so far, in order.
  std::vector<std::string> urls() const;

  // Each returns false (and does nothing) when the request was already answered. A status
  // outside 200..299 arrives as a failure, as with the real client.
  bool complete(size_t index, std::string body, int status = 200);
  bool fail(size_t index, HttpErrorKind kind = HttpErrorKind::kConnect);
  bool complete_last(std::string body, int status = 200) {
    return !sent_.empty() && complete(sent_.size() - 1, std::move(body), status);
  }
  bool fail_last(HttpErrorKind kind = HttpErrorKind::kConnect) {
    return !sent_.empty() && fail(sent_.size() - 1, kind);
  }

 private:
  std::vector<Sent> sent_;
  std::vector<std::shared_ptr<detail::HttpCallState>> states_;
};

}  // namespace kestrum
