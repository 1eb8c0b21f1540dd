/*
 * Grows a request URL in one string and fills in the HttpRequest for a raw POST or a plain GET.
 */
#include "protocol/request_url.h"

#include "protocol/percent_codec.h"

namespace kestrum::protocol {

RequestUrl::RequestUrl(std::string_view base_url, std::string_view file) {
  // A base given with a trailing "/" must not double the separator.
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  // A guess at the final length that saves reallocations; a longer query still fits.
  url_.reserve(base_url.size() + file.size() + 96);
  url_.append(base_url).append("/kestrum/").append(file);
}

// The first call writes "?" and later calls "&", so a stamp without any pairs still starts the
// query correctly.
void RequestUrl::separator() {
  url_ += has_query_ ? '&' : '?';
  has_query_ = true;
}

RequestUrl& RequestUrl::add(std::string_view name, std::string_view value) {
  separator();
  // Only the value is encoded, so the name must already be URL-safe.
  url_.append(name).append("=");
  append_percent_encoded(url_, value);
  return *this;
}

RequestUrl& RequestUrl::add_stamp(int64_t stamp_ms) {
  separator();
  url_ += std::to_string(stamp_ms);
  return *this;
}

HttpRequest octet_post(std::string url, std::string body) {
  HttpRequest request;
  request.method = HttpMethod::kPost;
  request.url = std::move(url);
  request.header = HttpHeader{"Content-type", "application/octet-stream"};
  request.body_kind = HttpBodyKind::kRaw;
  request.body = std::move(body);
  return request;
}

HttpRequest plain_get(std::string url) {
  HttpRequest request;
  request.method = HttpMethod::kGet;
  request.url = std::move(url);
  return request;
}

}  // namespace kestrum::protocol
