/*
 * Puts a parsing step between the HTTP client and the caller: the raw completion handler parses
 * the body and then calls exactly one of the two handlers, if it is set.
 */
#include "protocol/exchange.h"

namespace kestrum::protocol {

HttpError malformed_answer_error() {
  return HttpError{HttpErrorKind::kMalformed, 0, to_string(HttpErrorKind::kMalformed)};
}

HttpCall send_key_value(HttpClient& http, HttpRequest request, KeyValueHandlers handlers) {
  // on_failure is copied, not moved, because the lambda below needs it too.
  HttpHandlers raw{.guard = handlers.guard, .on_failure = handlers.on_failure};
  raw.on_complete = [on_answer = std::move(handlers.on_answer),
                     on_failure = handlers.on_failure](const HttpResponse& response) {
    std::optional<KeyValueAnswer> answer = KeyValueAnswer::parse(response.body);
    if (!answer) {
      if (on_failure) on_failure(malformed_answer_error());
      return;
    }
    if (on_answer) on_answer(*answer);
  };
  return http.send(std::move(request), std::move(raw));
}

}  // namespace kestrum::protocol
