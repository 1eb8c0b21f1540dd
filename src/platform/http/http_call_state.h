#pragma once
#include <functional>
#include <memory>

#include "platform/http/http_client.h"

namespace kestrum::detail {

// Shared between the caller's HttpCall and the client that answers it. Lives on the loop's
// thread: clients post deliver_*() there, so no locking is needed.
class HttpCallState {
 public:
  HttpCallState(HttpHandlers handlers, std::function<void()> on_delivered)
      : handlers_(std::move(handlers)), on_delivered_(std::move(on_delivered)) {}

  void detach() {
    handlers_.on_complete = nullptr;
    handlers_.on_failure = nullptr;
    detached_ = true;
  }
  bool delivered() const { return delivered_; }
  bool attached() const { return !detached_ && !delivered_; }

  void deliver_complete(const HttpResponse& response);
  void deliver_failure(const HttpError& error);

 private:
  bool begin_delivery();
  template <typename Fn, typename Arg>
  void deliver(Fn HttpHandlers::*handler, const Arg& arg);

  HttpHandlers handlers_;
  std::function<void()> on_delivered_;
  bool detached_ = false;
  bool delivered_ = false;
};

}  // namespace kestrum::detail
