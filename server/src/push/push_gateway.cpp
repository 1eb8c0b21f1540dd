/*
 * Answers registration, tag and poll requests on a worker pool. A poll acknowledges what its
 * device already has, looks for newer deliveries, and is parked in waiters_ when there are none.
 * The watcher thread follows the highest outbox id, wakes the devices that new rows reach, ends
 * waits past their deadline and purges expired rows. mutex_ guards waiters_, outbox_seen_ and the
 * two flags, and is released around store calls. Whoever takes a parked exchange out of waiters_
 * under that lock is the one that answers it.
 */
#include "push/push_gateway.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "push/push_limits.h"
#include "util/form_codec.h"

namespace kestrum::server::push {
namespace {

using Json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

constexpr int kPurgeEveryMs = 60 * 1000;

Reply json_reply(int status, const Json& body) {
  return Reply{status, "application/json", body.dump() + "\n"};
}

Reply error_reply(int status, std::string_view why) {
  return json_reply(status, Json{{"error", why}});
}

Reply no_content() {
  return Reply{204, "application/json", std::string()};
}

// A JSON object from a request body; nothing when the body is not one.
std::optional<Json> json_object(const std::string& body) {
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// A target without "after" counts as 0, meaning from the start, while an empty or non-digit value
// is refused. Eighteen digits stay below the int64_t maximum of about 9.2e18, so the sum below
// cannot overflow.
std::optional<int64_t> parse_after(const std::string& target) {
  const auto query = FormFields::from_target(target);
  if (!query) return std::nullopt;
  const auto after = query->get("after");
  if (!after) return 0;
  if (after->empty() || after->size() > 18) return std::nullopt;
  int64_t value = 0;
  for (const char c : *after) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

PushGateway::PushGateway(PushStore& store, const WallClock& clock, GatewayOptions options,
                         LogLine log)
    : store_(store), clock_(clock), options_(std::move(options)), log_(std::move(log)) {
  // Done before the threads start, so that it cannot wipe the flag of a poll this gateway has just
  // parked.
  store_.clear_waiting();
  // Starts at the newest row because a poll reads older deliveries from the store itself. If the
  // read fails, 0 just makes the watcher's first look cover the whole outbox.
  outbox_seen_ = store_.last_outbox_id().value_or(0);
  watcher_ = std::thread([this] { watch(); });
  workers_ = std::make_unique<WorkerPool>(options_.workers);
}

PushGateway::~PushGateway() {
  // The order matters: stop() makes the watcher leave its loop and keeps polls from being parked,
  // then the workers finish while the members they use still exist, and only then is the watcher
  // joined.
  stop();
  workers_.reset();
  watcher_.join();
}

size_t PushGateway::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

void PushGateway::handle(const std::shared_ptr<Exchange>& exchange) {
  // The lambda's copy of the pointer keeps the exchange alive until a worker has run it.
  workers_->submit([this, exchange] { serve(exchange); });
}

void PushGateway::serve(const std::shared_ptr<Exchange>& exchange) {
  const HttpRequest& request = exchange->request();
  // substr throws when the path is shorter than the prefix, hence the precondition on handle().
  // "/push/v1/poll" leaves "poll".
  const std::string_view name = std::string_view(request.path).substr(kGatewayPrefix.size());
  const bool is_poll = name == "poll";
  if (name != "register" && name != "tags" && !is_poll) {
    exchange->answer(error_reply(404, "not found"));
    return;
  }
  const char* method = is_poll ? "GET" : "POST";
  if (request.method != method) {
    Reply reply = error_reply(405, "method not allowed");
    reply.headers.emplace_back("Allow", method);
    exchange->answer(std::move(reply));
    return;
  }
  if (request.body.size() > kMaxRequestBytes) {
    exchange->answer(error_reply(413, "request too large"));
    return;
  }
  // poll() answers the exchange itself, perhaps much later and from another thread; the other two
  // have their reply ready on return.
  if (is_poll) {
    poll(exchange);
  } else if (name == "register") {
    exchange->answer(register_device(request));
  } else {
    exchange->answer(set_tags(request));
  }
}

std::optional<int64_t> PushGateway::authenticate(const HttpRequest& request) {
  const auto credential = parse_bearer(request.authorization);
  if (!credential) return std::nullopt;
  return store_.authenticate(credential->push_user_id, credential->secret);
}

Reply PushGateway::register_device(const HttpRequest& request) {
  const auto body = json_object(request.body);
  if (!body || !body->contains("app_id") || !(*body)["app_id"].is_string()) {
    return error_reply(400, "malformed registration");
  }
  if ((*body)["app_id"].get<std::string>() != options_.app_id) {
    return error_reply(403, "unknown application id");
  }
  const int64_t now = clock_.now_ms();
  // A known credential keeps its ids; anything else (none, or one from a database that was
  // replaced) registers a new device.
  if (const auto credential = parse_bearer(request.authorization)) {
    if (const auto device = store_.authenticate(credential->push_user_id, credential->secret)) {
      if (const auto known = store_.device(*device)) {
        store_.touch(*device, now, false);
        // The secret is echoed from the request, since the store keeps only its hash and device()
        // returns it empty.
        return json_reply(200, Json{{"push_user_id", known->push_user_id},
                                    {"registration_id", known->registration_id},
                                    {"secret", credential->secret}});
      }
    }
  }
  const auto created = store_.create_device(now);
  if (!created) return error_reply(500, "cannot register");
  return json_reply(200, Json{{"push_user_id", created->push_user_id},
                              {"registration_id", created->registration_id},
                              {"secret", created->secret}});
}

Reply PushGateway::set_tags(const HttpRequest& request) {
  const auto device = authenticate(request);
  if (!device) return error_reply(401, "unknown device");
  const auto body = json_object(request.body);
  if (!body || !body->contains("tags") || !(*body)["tags"].is_object()) {
    return error_reply(400, "malformed tags");
  }
  std::map<std::string, std::string> tags;
  for (const auto& [name, value] : (*body)["tags"].items()) {
    if (name.empty() || !value.is_string()) return error_reply(400, "malformed tags");
    const auto& text = value.get_ref<const std::string&>();
    if (name.size() > kMaxTagNameBytes || text.size() > kMaxTagValueBytes) {
      return error_reply(413, "tag too large");
    }
    tags[name] = text;
  }
  // This bounds the request alone. Tags already stored stay, so the store counts the merged set
  // again: 30 stored and 5 new names pass here but come back as kTooMany.
  if (tags.size() > kMaxTagsPerDevice) return error_reply(413, "too many tags");
  switch (store_.set_tags(*device, tags)) {
    case TagResult::kStored:
      break;
    case TagResult::kTooMany:
      return error_reply(413, "too many tags");
    case TagResult::kFailed:
      return error_reply(500, "cannot store the tags");
  }
  store_.touch(*device, clock_.now_ms(), false);
  return json_reply(200, Json{{"ok", true}});
}

std::optional<Reply> PushGateway::deliveries_reply(int64_t device, int64_t after) {
  const auto found = store_.deliveries(device, after, clock_.now_ms(), kMaxDeliveriesPerAnswer);
  if (found.empty()) return std::nullopt;
  Json list = Json::array();
  for (const auto& delivery : found) {
    Json data = Json::parse(delivery.data_json, nullptr, false);
    // Stored text that is not a JSON object becomes {}, so one bad row does not cost the device
    // the rest of its deliveries.
    if (data.is_discarded() || !data.is_object()) data = Json::object();
    list.push_back(Json{{"id", delivery.id}, {"message", delivery.message}, {"data", data}});
  }
  return json_reply(200, Json{{"deliveries", list}});
}

void PushGateway::poll(const std::shared_ptr<Exchange>& exchange) {
  const HttpRequest& request = exchange->request();
  const auto device = authenticate(request);
  if (!device) {
    exchange->answer(error_reply(401, "unknown device"));
    return;
  }
  const auto after = parse_after(request.target);
  if (!after) {
    exchange->answer(error_reply(400, "malformed poll"));
    return;
  }
  // By sending after=41 the device confirms everything up to 41, and those rows go. This follows
  // the checks above so that a malformed poll deletes nothing.
  store_.acknowledge(*device, *after);
  int64_t seen = 0;
  {
    // Must be read before looking for deliveries. A push the watcher notices after this point then
    // shows up as a changed outbox_seen_ once the poll is parked; read later, it would go
    // unnoticed.
    std::lock_guard lock(mutex_);
    seen = outbox_seen_;
  }
  if (auto reply = deliveries_reply(*device, *after)) {
    store_.touch(*device, clock_.now_ms(), false);
    exchange->answer(std::move(*reply));
    return;
  }
  std::shared_ptr<Exchange> replaced;
  bool missed = false;
  {
    std::lock_guard lock(mutex_);
    // stop() has already emptied waiters_ by then, so a poll parked now would have nobody left to
    // answer it.
    if (stopping_) {
      replaced = exchange;
    } else {
      auto it = waiters_.find(*device);
      // The cap holds for devices not yet waiting; a poll that replaces its device's older one
      // does not grow the map and is let in even when it is full.
      if (it == waiters_.end() && waiters_.size() >= options_.max_waiting) {
        Reply busy = error_reply(503, "too many waiting polls");
        busy.headers.emplace_back("Retry-After", "30");
        exchange->answer(std::move(busy));
        return;
      }
      if (it != waiters_.end()) replaced = std::move(it->second.exchange);
      waiters_[*device] = Waiter{exchange, *after,
                                 SteadyClock::now() + std::chrono::seconds(options_.wait_seconds)};
      // A push the watcher saw between our look and now would find no waiter: look again.
      missed = outbox_seen_ != seen;
    }
  }
  // One poll per device: the one it replaces (or this one, when stopping) ends empty.
  if (replaced) replaced->answer(no_content());
  if (replaced == exchange) return;
  store_.touch(*device, clock_.now_ms(), true);
  // If seen was 7 and the watcher has moved to 8, this looks at all rows above 7 and answers
  // through the usual wake path, whichever devices they reach.
  if (missed) wake_devices(seen, std::numeric_limits<int64_t>::max());
}

// Ends a parked poll with the given reply. A missing entry means that another thread has taken the
// exchange and answers it, so nothing is left to do.
void PushGateway::end_wait(int64_t device, Reply reply) {
  std::shared_ptr<Exchange> exchange;
  {
    std::lock_guard lock(mutex_);
    auto it = waiters_.find(device);
    if (it == waiters_.end()) return;
    exchange = std::move(it->second.exchange);
    waiters_.erase(it);
  }
  store_.touch(device, clock_.now_ms(), false);
  exchange->answer(std::move(reply));
}

// Covers outbox ids above the first bound up to and including the second: (4, 6) means rows 5 and
// 6. The waiter is copied and stays parked while the database is read, then is looked up again
// before it is taken.
void PushGateway::wake_devices(int64_t outbox_after, int64_t outbox_up_to) {
  for (const int64_t device : store_.devices_reached(outbox_after, outbox_up_to)) {
    Waiter waiter;
    {
      std::lock_guard lock(mutex_);
      auto it = waiters_.find(device);
      if (it == waiters_.end()) continue;
      waiter = it->second;
    }
    auto reply = deliveries_reply(device, waiter.after);
    // The delivery may have expired or been acknowledged already; the poll then goes on waiting.
    if (!reply) continue;
    {
      std::lock_guard lock(mutex_);
      auto it = waiters_.find(device);
      // Someone else answered it meanwhile (a newer poll, the end of its wait).
      if (it == waiters_.end() || it->second.exchange != waiter.exchange) continue;
      waiters_.erase(it);
    }
    store_.touch(device, clock_.now_ms(), false);
    waiter.exchange->answer(std::move(*reply));
  }
}

std::optional<PushStore::Queued> PushGateway::queue(int64_t user_id, const std::string& message,
                                                    const std::string& data_json) {
  const int64_t ttl_ms = int64_t{options_.ttl_hours} * 3600 * 1000;
  auto queued = store_.queue(user_id, message, data_json, clock_.now_ms(), ttl_ms);
  if (queued) {
    // The nudge comes after the store has the push, so the watcher finds the row when it wakes.
    // The flag also keeps the nudge when the watcher is busy and not waiting on wake_.
    std::lock_guard lock(mutex_);
    nudged_ = true;
    wake_.notify_all();
  }
  return queued;
}

void PushGateway::watch() {
  auto next_purge = SteadyClock::now();
  std::unique_lock lock(mutex_);
  while (true) {
    // Returns on a stop, a nudge or the timeout; the timeout is what finds pushes queued by
    // another process.
    wake_.wait_for(lock, std::chrono::milliseconds(options_.outbox_check_ms),
                   [this] { return stopping_ || nudged_; });
    if (stopping_) return;
    // Cleared before the outbox is read, so a push queued during the read sets it again and the
    // next wait returns at once.
    nudged_ = false;
    const int64_t before = outbox_seen_;
    lock.unlock();
    const auto last = store_.last_outbox_id();
    lock.lock();
    // Moves forward only, and a failed read leaves it alone. Going from 10 to 13 wakes the devices
    // of rows 11, 12 and 13 below.
    if (last && *last > outbox_seen_) outbox_seen_ = *last;
    const int64_t after = outbox_seen_;
    std::vector<int64_t> expired;
    const auto now = SteadyClock::now();
    // Only collected here, because end_wait() locks mutex_ itself.
    for (const auto& [device, waiter] : waiters_) {
      if (waiter.deadline <= now) expired.push_back(device);
    }
    lock.unlock();
    // Waking comes before expiry, so a poll whose time runs out in the same round still gets its
    // delivery and not an empty answer.
    if (after > before) wake_devices(before, after);
    for (const int64_t device : expired) end_wait(device, no_content());
    if (now >= next_purge) {
      store_.purge_expired(clock_.now_ms());
      next_purge = now + std::chrono::milliseconds(kPurgeEveryMs);
    }
    lock.lock();
  }
}

void PushGateway::outbox_announced(const std::vector<int64_t>& outbox_ids) {
  // The range (id - 1, id] is that single row. outbox_seen_ is not moved, so the watcher looks at
  // the row again later and skips devices that no longer wait.
  for (const int64_t id : outbox_ids) wake_devices(id - 1, id);
}

void PushGateway::look_again() {
  wake_devices(0, std::numeric_limits<int64_t>::max());
}

void PushGateway::stop() {
  std::map<int64_t, Waiter> waiting;
  {
    std::lock_guard lock(mutex_);
    // A second call does nothing, which lets the destructor follow an explicit stop().
    if (stopping_) return;
    stopping_ = true;
    // Taking the whole map under the lock leaves no entry for another thread to claim, so the
    // answers can go out after it is released.
    waiting.swap(waiters_);
    wake_.notify_all();
  }
  for (auto& [device, waiter] : waiting) waiter.exchange->answer(no_content());
  store_.clear_waiting();
}

}  // namespace kestrum::server::push
