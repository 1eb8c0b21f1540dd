#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/http_client.h"

namespace kestrum::protocol {

// Builds base_url + "/kestrum/" + file, then "?" and the pairs in the order added, each
// value percent-encoded, then the bare cache-busting suffix where the request has one.
class RequestUrl {
 public:
  RequestUrl(std::string_view base_url, std::string_view file);

  RequestUrl& add(std::string_view name, std::string_view value);
  RequestUrl& add_stamp(int64_t stamp_ms);
  std::string take() { return std::move(url_); }

 private:
  void separator();

  std::string url_;
  bool has_query_ = false;
};

// Key-value endpoints: POST, "Content-type: application/octet-stream", body "wut".
HttpRequest octet_post(std::string url, std::string body = "wut");
// Feeds: GET, no header, no body.
HttpRequest plain_get(std::string url);

}  // namespace kestrum::protocol
