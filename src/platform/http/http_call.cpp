#include "platform/http/http_call_state.h"
#include "platform/http/http_client.h"

#include <utility>

namespace kestrum {

const char* to_string(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::kConnect:
      return "connection failed";
    case HttpErrorKind::kTimeout:
      return "timed out";
    case HttpErrorKind::kStatus:
      return "error status";
    case HttpErrorKind::kTooLarge:
      return "answer too large";
    case HttpErrorKind::kMalformed:
      return "answer not readable";
    case HttpErrorKind::kOther:
      break;
  }
  return "request failed";
}

void HttpCall::detach() {
  if (state_) state_->detach();
}

bool HttpCall::pending() const {
  return state_ && !state_->delivered();
}

bool HttpCall::attached() const {
  return state_ && state_->attached();
}

namespace detail {

bool HttpCallState::begin_delivery() {
  if (delivered_) return false;
  delivered_ = true;
  return !detached_ && !handlers_.guard.expired();
}

// The handler is moved out before it runs: it may drop the last handle, or detach its own
// call, without pulling the function out from under itself. The count drops only
// afterwards, so a request sent by the handler keeps it above zero.
template <typename Fn, typename Arg>
void HttpCallState::deliver(Fn HttpHandlers::*handler, const Arg& arg) {
  if (begin_delivery()) {
    Fn fn = std::move(handlers_.*handler);
    detach();
    if (fn) fn(arg);
  }
  if (on_delivered_) std::exchange(on_delivered_, nullptr)();
}

void HttpCallState::deliver_complete(const HttpResponse& response) {
  deliver(&HttpHandlers::on_complete, response);
}

void HttpCallState::deliver_failure(const HttpError& error) {
  deliver(&HttpHandlers::on_failure, error);
}

}  // namespace detail
}  // namespace kestrum
