#pragma once
#include <memory>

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

 private:
  class Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace kestrum
