#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/login_service.h"
#include "auth/request_limiter.h"
#include "db/database.h"
#include "ops/metrics.h"
#include "photos/photo_store.h"
#include "store/store.h"
#include "util/form_codec.h"
#include "util/log_line.h"
#include "util/wall_clock.h"

namespace kestrum::server {

// What an endpoint receives: the decoded query, and the body as sent.
struct Call {
  FormFields query;
  std::string_view body;
  std::string_view content_type;
  // The client's address; empty for calls made in-process, which no limit applies to.
  std::string_view client = {};
};

struct Reply {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers = {};  // beyond the content type
  // The transport holds the answer back this long (without holding a thread).
  int64_t delay_ms = 0;
};

struct ServiceContext {
  Store& store;
  PhotoStore& photos;
  const WallClock& clock;
  LoginService& login;
  std::string public_url;            // base of photo addresses, no trailing "/"
  LogLine log = {};                  // what the service did on its own, such as a recognised retry
  Metrics* metrics = nullptr;        // the operator's counters, where the server keeps them
  db::Database* database = nullptr;  // for the operator's paths: the back end and its pool

  void count(ServerEvent event) const {
    if (metrics) metrics->count(event);
  }

  // Today's local day key, for live versus past.
  std::string today() const;
  // The address a feed gives for a stored photo.
  std::string photo_url(const std::string& file) const;
};

using Endpoint = std::function<Reply(ServiceContext&, const Call&)>;
using EndpointTable = std::map<std::string, Endpoint, std::less<>>;

// Each concern adds its endpoints, keyed by the file name under "/kestrum/".
void add_session_endpoints(EndpointTable& table);
void add_listing_endpoints(EndpointTable& table);
void add_record_endpoints(EndpointTable& table);
void add_chart_endpoints(EndpointTable& table);
void add_entry_endpoints(EndpointTable& table);
void add_text_endpoints(EndpointTable& table);

// The whole protocol without the transport: HTTP hands every "/kestrum/..." request here.
class Service {
 public:
  explicit Service(ServiceContext context, RequestLimits limits = RequestLimits{});
  // `name` is the path below "/kestrum/": an endpoint's file name or "photos/<file>".
  Reply handle(std::string_view name, const Call& call);
  // The operator's paths outside "/kestrum/": "/healthz" and "/metrics"; nothing for others.
  std::optional<Reply> operations(std::string_view path);
  // The endpoints' file names, the labels the metrics count requests under.
  std::set<std::string, std::less<>> endpoint_names() const;
  ServiceContext& context() { return context_; }

 private:
  Reply dispatch(std::string_view name, const Call& call);
  Reply photo(std::string_view file);
  // A 429 when the client has used up what it may do this minute.
  std::optional<Reply> over_limit(std::string_view name, const Call& call);

  ServiceContext context_;
  EndpointTable endpoints_;
  RequestLimiter limiter_;
};

// Common answers.
Reply kv_reply(const KvAnswer& answer, int status = 200);
Reply xml_reply(std::string body);
// A whole-number id from a query value; nothing unless it is plain decimal digits.
std::optional<int64_t> parse_id(const std::optional<std::string>& text);

}  // namespace kestrum::server
