#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "explorer/request_slot.h"
#include "platform/http/http_client.h"
#include "platform/signal.h"
#include "protocol/exchange.h"
#include "protocol/key_value_answer.h"

namespace kestrum {

class Overview;

// The handler a release on the retry button runs while this request is the latest one,
// known by its key (its receiver and method).
struct RetryHandler {
  ListenerKey key;
  std::function<void()> retry;
};

// One request the user waits for, on its way through the overlay's lifecycle. Only
// Overview::begin_request() makes one (the retry listeners cleared, the watchdog started,
// "request from server" written), and only one of its send functions finishes it: the
// request goes into its slot with its step and the shared failure handler bound, the
// retry button is bound, the request is sent. Its answer stops the watchdog, writes the
// step's success line, runs `build` and dismisses the overlay; an unreadable answer or a
// failure goes to ioErrorHandler. So no page can leave a step out.
class [[nodiscard]] OverlayRequest {
 public:
  OverlayRequest(OverlayRequest&&) = default;
  OverlayRequest& operator=(OverlayRequest&&) = delete;
  OverlayRequest(const OverlayRequest&) = delete;

  template <typename Result>
  void send_feed(OverlayStep step, HttpRequest request,
                 std::optional<Result> (*read)(std::string_view), std::function<void(Result)> build,
                 RetryHandler retry) &&;
  void send_key_value(OverlayStep step, HttpRequest request,
                      std::function<void(const protocol::KeyValueAnswer&)> build,
                      RetryHandler retry) &&;

 private:
  friend class Overview;
  explicit OverlayRequest(Overview& overview) : overview_(overview) {}

  Overview& overview_;
};

}  // namespace kestrum
