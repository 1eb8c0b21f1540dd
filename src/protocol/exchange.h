#pragma once
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/http_client.h"
#include "protocol/key_value_answer.h"

// Sending a formed request and reading its answer in one step, so a page names only what
// it does with the result. An answer that cannot be read reaches the failure handler as
// HttpErrorKind::kMalformed, like a connection error, so the user is offered a retry.
namespace kestrum::protocol {

// As with HttpHandlers, the receiver's weak pointer comes first and cannot be left out.
struct KeyValueHandlers {
  WeakGuard guard;
  std::function<void(const KeyValueAnswer&)> on_answer = nullptr;
  HttpFailFn on_failure = nullptr;
};
HttpCall send_key_value(HttpClient& http, HttpRequest request, KeyValueHandlers handlers);

template <typename Result>
struct FeedHandlers {
  WeakGuard guard;
  std::function<void(Result)> on_records = nullptr;
  HttpFailFn on_failure = nullptr;
};

HttpError malformed_answer_error();

// `read` is one of the record readers (read_listing_records, read_chart_document, ...).
template <typename Result>
HttpCall send_feed(HttpClient& http, HttpRequest request,
                   std::optional<Result> (*read)(std::string_view), FeedHandlers<Result> handlers) {
  HttpHandlers raw{.guard = handlers.guard, .on_failure = handlers.on_failure};
  raw.on_complete = [read, on_records = std::move(handlers.on_records),
                     on_failure = handlers.on_failure](const HttpResponse& response) {
    std::optional<Result> result = read(response.body);
    if (!result) {
      if (on_failure) on_failure(malformed_answer_error());
      return;
    }
    if (on_records) on_records(std::move(*result));
  };
  return http.send(std::move(request), std::move(raw));
}

}  // namespace kestrum::protocol
