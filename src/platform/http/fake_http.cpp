/*
 * Keeps requests in memory and answers them when a test says so, delivering to the call state
 * inside complete or fail. sent_ and states_ grow together, so one index names a request and its
 * call state in both.
 */
#include "platform/http/fake_http.h"

#include <algorithm>

namespace kestrum {

HttpCall FakeHttp::send(HttpRequest request, HttpHandlers handlers) {
  // Worked out before the request is moved into sent_.
  const int64_t timeout = idle_timeout_for(request);
  sent_.push_back(Sent{std::move(request), timeout, false});
  outstanding_->fetch_add(1);
  auto state = std::make_shared<detail::HttpCallState>(
      std::move(handlers), [count = outstanding_] { count->fetch_sub(1); });
  states_.push_back(state);
  return HttpCall(std::move(state));
}

size_t FakeHttp::pending_count() const {
  return static_cast<size_t>(
      std::count_if(sent_.begin(), sent_.end(), [](const Sent& s) { return !s.answered; }));
}

std::optional<size_t> FakeHttp::find_pending(std::string_view url_prefix) const {
  for (size_t i = 0; i < sent_.size(); ++i) {
    if (!sent_[i].answered && std::string_view(sent_[i].request.url).starts_with(url_prefix)) {
      return i;
    }
  }
  return std::nullopt;
}

std::vector<std::string> FakeHttp::urls() const {
  std::vector<std::string> out;
  out.reserve(sent_.size());
  for (const Sent& s : sent_) out.push_back(s.request.url);
  return out;
}

bool FakeHttp::complete(size_t index, std::string body, int status) {
  // An index out of range is refused just like an answered request.
  if (index >= sent_.size() || sent_[index].answered) return false;
  // Marked and taken out of states_ before delivery: a handler may send again, which can
  // reallocate both vectors, or answer this index again, which then returns false.
  sent_[index].answered = true;
  // Same rule as the real client: an error status is a failure.
  auto state = std::move(states_[index]);
  if (status < 200 || status > 299) {
    state->deliver_failure(HttpError{HttpErrorKind::kStatus, status, "error status"});
  } else {
    state->deliver_complete(HttpResponse{status, std::move(body)});
  }
  return true;
}

bool FakeHttp::fail(size_t index, HttpErrorKind kind) {
  if (index >= sent_.size() || sent_[index].answered) return false;
  sent_[index].answered = true;
  auto state = std::move(states_[index]);
  state->deliver_failure(HttpError{kind, 0, to_string(kind)});
  return true;
}

}  // namespace kestrum
