#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/http/http_client.h"
#include "platform/loop.h"

namespace kestrum {

// The real client: one libcurl multi handle on a network thread of its own (connection
// reuse, TLS verification on, redirects not followed). Answers are posted to the loop.
class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(Loop& loop);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpCall send(HttpRequest request, HttpHandlers handlers) override;

  // Called on the loop's thread, before the failure is delivered, for each request that could
  // not reach its server, with the scheme, host and port it tried ("http://127.0.0.1:8080"):
  // never the path or query, which may carry a password. Applies to requests sent after it.
  using UnreachableFn = std::function<void(const std::string& origin)>;
  void set_unreachable_observer(UnreachableFn observer);

 private:
  class Worker;
  std::unique_ptr<Worker> worker_;
  std::shared_ptr<const UnreachableFn> unreachable_;
};

}  // namespace kestrum
