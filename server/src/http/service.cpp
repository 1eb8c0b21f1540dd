#include "http/service.h"

#include "util/civil_date.h"
#include "util/xml_text.h"

namespace kestrum::server {
namespace {

constexpr std::string_view kLoginEndpoint = "access.php";
constexpr std::string_view kUploadEndpoint = "upload-multipart-v2.php";
constexpr std::string_view kUpdateEndpoint = "update_quantity.php";

bool carried(const FormFields& fields) {
  for (const auto& [name, value] : fields.all()) {
    if (!xml_carries(name) || !xml_carries(value)) return false;
  }
  return true;
}

// An entry is stored only if every feed can carry its text again: the query's values and,
// for an update, the form in its body (an upload's body is the picture).
bool feeds_can_carry(std::string_view name, const Call& call) {
  if (name != kUpdateEndpoint && name != kUploadEndpoint) return true;
  if (!carried(call.query)) return false;
  if (name == kUploadEndpoint) return true;
  const auto form = FormFields::parse(call.body);
  return !form || carried(*form);
}

}  // namespace

std::string ServiceContext::today() const {
  return local_date(clock.now_ms()).key();
}

std::string ServiceContext::photo_url(const std::string& file) const {
  return public_url + "/kestrum/photos/" + file;
}

Reply kv_reply(const KvAnswer& answer, int status) {
  return Reply{status, "text/plain; charset=utf-8", answer.body()};
}

Reply xml_reply(std::string body) {
  return Reply{200, "application/xml; charset=utf-8", std::move(body)};
}

std::optional<int64_t> parse_id(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 18) return std::nullopt;
  int64_t value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

Service::Service(ServiceContext context, RequestLimits limits)
    : context_(std::move(context)), limiter_(context_.store, limits) {
  add_session_endpoints(endpoints_);
  add_listing_endpoints(endpoints_);
  add_record_endpoints(endpoints_);
  add_chart_endpoints(endpoints_);
  add_entry_endpoints(endpoints_);
  add_text_endpoints(endpoints_);
}

std::optional<Reply> Service::over_limit(std::string_view name, const Call& call) {
  if (call.client.empty()) return std::nullopt;
  const std::string client = client_network(call.client);
  const int64_t now_ms = context_.clock.now_ms();
  std::optional<int> wait_s = 0;
  if (name == kLoginEndpoint) wait_s = limiter_.admit(client, RequestLimiter::Kind::kLogin, now_ms);
  if (name == kUploadEndpoint) {
    wait_s = limiter_.admit(client, RequestLimiter::Kind::kUpload, now_ms);
  }
  // The query fields that carry the user a request acts for.
  for (const char* field : {"idNum", "idName", "user_id", "contact"}) {
    if (wait_s != 0) break;
    if (const auto id = parse_id(call.query.get(field))) {
      wait_s = limiter_.admit_user_id(client, *id, now_ms);
    }
  }
  // Counts that cannot be read or written are no licence to go ahead: the request is
  // answered as any other the database failed.
  if (!wait_s) {
    db::note_unavailable();
    return Reply{503, "text/plain; charset=utf-8", "database unavailable\n"};
  }
  if (*wait_s == 0) return std::nullopt;
  Reply reply{429, "text/plain; charset=utf-8", "too many requests\n"};
  reply.headers.emplace_back("Retry-After", std::to_string(*wait_s));
  return reply;
}

Reply Service::handle(std::string_view name, const Call& call) {
  const uint64_t unavailable = db::unavailable_count();
  Reply reply = dispatch(name, call);
  // Whatever the endpoint made of a missing answer, the client learns the truth: try later.
  if (db::unavailable_count() != unavailable) {
    context_.count(ServerEvent::kDatabaseError);
    Reply busy{503, "text/plain; charset=utf-8", "database unavailable\n"};
    busy.headers.emplace_back("Retry-After", "5");
    return busy;
  }
  return reply;
}

Reply Service::dispatch(std::string_view name, const Call& call) {
  if (auto refused = over_limit(name, call)) return std::move(*refused);
  if (!feeds_can_carry(name, call)) {
    return kv_reply(KvAnswer().add("status", "no").add("reason", "text a feed cannot carry"), 400);
  }
  constexpr std::string_view kPhotos = "photos/";
  if (name.substr(0, kPhotos.size()) == kPhotos) return photo(name.substr(kPhotos.size()));
  const auto it = endpoints_.find(name);
  if (it == endpoints_.end()) return Reply{404, "text/plain; charset=utf-8", "not found\n"};
  Reply reply = it->second(context_, call);
  if (name == "upload-multipart-v2.php")
    context_.count(reply.status == 200 ? ServerEvent::kUploadStored : ServerEvent::kUploadRefused);
  return reply;
}

std::set<std::string, std::less<>> Service::endpoint_names() const {
  std::set<std::string, std::less<>> names;
  for (const auto& [name, endpoint] : endpoints_) names.insert(name);
  return names;
}

Reply Service::photo(std::string_view file) {
  const std::string name(file);
  // Only photos the server recorded are served; the name never leaves the photo folder.
  if (!PhotoStore::valid_name(name) || !context_.store.photo_exists(name)) {
    return Reply{404, "text/plain; charset=utf-8", "not found\n"};
  }
  auto bytes = context_.photos.read(name);
  if (!bytes) return Reply{404, "text/plain; charset=utf-8", "not found\n"};
  return Reply{200, "image/jpeg", std::move(*bytes)};
}

}  // namespace kestrum::server
