/*
 * Keeps the app registered with a push gateway, sends it tags and long-polls it for notifications,
 * with all HTTP on one worker thread. On the loop's thread, init() checks the options, loads a
 * kept credential and creates the Worker; later calls reach it through flags and maps under a
 * mutex. The worker's run() starts whichever transfer is due, and tags and polls wait until
 * registration has succeeded. Results return as closures posted to the loop, which check a weak
 * pointer before they touch the client.
 */
#include "platform/push/gateway_push_client.h"

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>

namespace kestrum {
namespace {

using Json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

// Past these a delivery is dropped rather than handed to the app.
constexpr size_t kMaxDataFields = 16;
// Measured on the data object written back as JSON text, so names, quotes and punctuation count
// towards it.
constexpr size_t kMaxDataBytes = 2048;
// No gateway answer is larger than this; a bigger one is a failure.
constexpr size_t kMaxAnswerBytes = 512 * 1024;
// The limit for a whole registration or tag call, and for the connect phase of a poll.
constexpr int64_t kControlTimeoutMs = 15000;
// Added to the time the gateway holds a poll: with the default wait_ms of 25000 the client allows
// 40000 ms, which leaves the gateway room to answer first.
constexpr int64_t kPollGraceMs = 15000;

// Takes off all trailing slashes because the caller appends its own: "a//" becomes "a", and
// gateway_ then "a/push/v1/".
std::string trimmed_base(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Gives an empty string for a missing or non-string field. find() returns end() on anything but an
// object, so a null or unparsable document gives empty strings as well, and on_register() can test
// for emptiness alone.
std::string text_of(const Json& json, const char* name) {
  const auto it = json.find(name);
  return it != json.end() && it->is_string() ? it->get_ref<const std::string&>() : std::string();
}

}  // namespace

// Everything that talks to the gateway, on one thread: registration, tags and the poll,
// each its own transfer on one curl multi handle, so a waiting poll holds up nothing.
class GatewayPushClient::Worker {
 public:
  // Dereferences the key, so init() has to check it first. gateway_ and file_ are built from
  // options_, which must therefore stay declared before them.
  Worker(GatewayPushClient& owner, std::string app_id, std::optional<PushCredential> stored,
         bool auto_register)
      : owner_(owner),
        options_(owner.options_),
        weak_(owner.weak_.get_weak_ptr()),
        app_id_(std::move(app_id)),
        gateway_(trimmed_base(options_.base_url) + "/push/v1/"),
        file_(options_.credential_file, *options_.key),
        credential_(std::move(stored)),
        multi_(curl_multi_init()),
        random_(std::random_device{}()) {
    // Needs no lock, because the thread starts on the next line; starting it last also means that
    // run() finds every member ready.
    register_wanted_ = auto_register;
    thread_ = std::thread([this] { run(); });
  }

  // The wakeup ends the worker's wait, so a poll held by the gateway is abandoned instead of
  // waited out. The transfers are freed only after the join, since until then the thread uses the
  // same curl handles, and the multi handle goes after the easy handles have left it.
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    for (Transfer* transfer : {&register_, &tags_, &poll_}) finish_transfer(*transfer);
    curl_multi_cleanup(multi_);
  }

  // pending_tags_ holds what still has to go out, where a second value for a name replaces the
  // first. all_tags_ keeps the latest value of each name, for on_register() to send again under a
  // new registration.
  void set_tag(const std::string& name, const std::string& value) {
    {
      std::lock_guard lock(mutex_);
      pending_tags_[name] = value;
      all_tags_[name] = value;
    }
    // This curl call may come from another thread. If the worker is not waiting just then, its
    // next wait returns at once, so the new tag is not held up.
    curl_multi_wakeup(multi_);
  }

  void want_registration() {
    {
      std::lock_guard lock(mutex_);
      // Nothing clears this flag, so it also lets the worker register again after losing its
      // registration.
      register_wanted_ = true;
    }
    curl_multi_wakeup(multi_);
  }

 private:
  enum class Kind { kRegister, kTags, kPoll };
  // A reusable slot for one kind of call. A non-null easy means the call is in progress, and run()
  // starts no second one of that kind until it is null again.
  struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // curl reads the body from here without copying it, so it must not change while the transfer
    // runs.
    std::string request;
    std::string answer;
    bool too_large = false;
    bool counted = false;  // counts in the owner's outstanding calls
  };

  // Returning less than it was given makes curl end the transfer with an error, so an oversized
  // answer reaches its handler as status 0. The check comes before the append, so the buffer never
  // grows past the limit.
  static size_t on_write(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->answer.size() + bytes > kMaxAnswerBytes) {
      transfer->too_large = true;
      return 0;
    }
    transfer->answer.append(data, bytes);
    return bytes;
  }

  // Sends a POST when there is a body and a GET when it is null. The URL may be a local string
  // because curl copies it; the header list and the body are not copied, and so live in the
  // Transfer.
  void start(Transfer& transfer, const std::string& path, const std::string* body,
             int64_t timeout_ms, bool counted) {
    transfer.easy = curl_easy_init();
    transfer.answer.clear();
    transfer.too_large = false;
    CURL* e = transfer.easy;
    const std::string url = gateway_ + path;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for timeouts, which is needed when it runs on a thread of its
    // own.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A redirect comes back as its own 3xx status and counts as a failure, so the bearer header is
    // not carried on to another address.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kControlTimeoutMs));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    // Lets run() get from a finished easy handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &transfer);
    transfer.headers = curl_slist_append(nullptr, "Content-Type: application/json");
    // A registration carries the credential too when there is one; the very first goes without.
    if (credential_) {
      const std::string authorization =
          "Authorization: Bearer " + credential_->push_user_id + "." + credential_->secret;
      transfer.headers = curl_slist_append(transfer.headers, authorization.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, transfer.headers);
    if (body) {
      transfer.request = *body;
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(transfer.request.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, transfer.request.data());
    }
    transfer.counted = counted;
    if (counted) ++owner_.outstanding_;
    curl_multi_add_handle(multi_, e);
  }

  // Leaves answer, too_large and counted as they are, because the handlers read them afterwards.
  // The handle must leave the multi before it is cleaned up, and its header list is freed after
  // it. Does nothing on an idle slot, which the destructor relies on.
  void finish_transfer(Transfer& transfer) {
    if (!transfer.easy) return;
    curl_multi_remove_handle(multi_, transfer.easy);
    curl_easy_cleanup(transfer.easy);
    curl_slist_free_all(transfer.headers);
    transfer.easy = nullptr;
    transfer.headers = nullptr;
  }

  // The call's outcome is with the app once what it posted before has run.
  void settle_count(Transfer& transfer) {
    if (!transfer.counted) return;
    transfer.counted = false;
    std::atomic<int>& outstanding = owner_.outstanding_;
    // The counter is a member of the owner, so the captured reference may be used only while the
    // weak pointer still holds.
    owner_.loop_.post([&outstanding, weak = weak_] {
      if (weak) --outstanding;
    });
  }

  // Doubles the base once for each failure after the first, then picks a delay between half of
  // that and all of it. With the defaults the first failure waits 500 to 1000 ms, the third 2000
  // to 4000, and from the seventh on 64000 is cut to 60000, giving 30000 to 60000. Doubling stops
  // at the ceiling, so a long run of failures cannot overflow.
  int64_t backoff_ms() {
    const int64_t ceiling = options_.backoff_max_ms;
    int64_t delay = options_.backoff_base_ms;
    for (int i = 1; i < failures_ && delay < ceiling; ++i) delay *= 2;
    delay = std::min(delay, ceiling);
    // Jitter, so that devices that lost the server together do not come back together.
    std::uniform_int_distribution<int64_t> spread(delay / 2, delay);
    return spread(random_);
  }

  // All three kinds of call share failures_, so a failure of one lengthens the next delay of
  // another, and a good answer to one resets it for all. Only the caller's own retry_at moves.
  void failed(const std::string& what, SteadyClock::time_point& retry_at) {
    ++failures_;
    const int64_t delay = backoff_ms();
    retry_at = SteadyClock::now() + std::chrono::milliseconds(delay);
    owner_.log("push: " + what + "; trying again in " + std::to_string(delay) + " ms");
  }

  void run() {
    while (true) {
      // Filled by a swap, which empties pending_tags_; tags set while this batch is under way
      // gather there for the next one.
      std::map<std::string, std::string> tags;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        const auto now = SteadyClock::now();
        if (register_wanted_ && !refused_ && !registered_ && !register_.easy &&
            now >= register_at_) {
          start_register();
        }
        if (registered_ && !tags_.easy && !pending_tags_.empty() && now >= tags_at_) {
          tags.swap(pending_tags_);
        }
      }
      if (!tags.empty()) start_tags(tags);
      // Reads registered_ without the lock, which is sound because this thread is the only one
      // that writes it.
      if (registered_ && !poll_.easy && SteadyClock::now() >= poll_at_) start_poll();

      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      bool finished = false;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        finished = true;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        // The status and the error text are taken now because the message is no longer valid once
        // finish_transfer() has removed the handle.
        long status = 0;
        curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        const bool transported = message->data.result == CURLE_OK;
        const std::string error = curl_easy_strerror(message->data.result);
        if (transfer == &register_) {
          finish_transfer(register_);
          // Status 0 stands for a call that brought no complete HTTP answer.
          on_register(transported ? static_cast<int>(status) : 0, error);
          settle_count(register_);
        } else if (transfer == &tags_) {
          finish_transfer(tags_);
          on_tags(transported ? static_cast<int>(status) : 0, error);
          settle_count(tags_);
        } else if (transfer == &poll_) {
          finish_transfer(poll_);
          owner_.poll_waiting_ = false;
          on_poll(transported && !poll_.too_large ? static_cast<int>(status) : 0, error);
        }
      }
      // What just finished may let the next call start now.
      if (!finished) {
        // Returns on socket activity, on the timeout, or when another thread calls
        // curl_multi_wakeup().
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait_timeout_ms()), nullptr);
      }
    }
  }

  // Takes the soonest of one second, curl's own timer and the three start times. Times already
  // past are left out: they may belong to calls that are running or not wanted, and would
  // otherwise keep the loop spinning. With 0.4 ms to go the wait is 1 ms.
  int64_t wait_timeout_ms() const {
    int64_t timeout = 1000;
    long curl_timeout = -1;
    curl_multi_timeout(multi_, &curl_timeout);
    if (curl_timeout >= 0) timeout = std::min<int64_t>(timeout, curl_timeout);
    const auto now = SteadyClock::now();
    for (const auto at : {register_at_, tags_at_, poll_at_}) {
      // Rounded up, so a wait that ends a fraction early does not miss its moment.
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(at - now).count();
      if (ms >= 0) timeout = std::min<int64_t>(timeout, std::max<int64_t>(ms, 1));
    }
    return timeout;
  }

  void start_register() {
    const std::string body = Json{{"app_id", app_id_}}.dump();
    start(register_, "register", &body, kControlTimeoutMs, true);
  }

  void on_register(int status, const std::string& error) {
    // Nothing resets refused_, so this worker never tries to register again; tags and polls stay
    // off too, as they need registered_.
    if (status == 403) {
      std::lock_guard lock(mutex_);
      refused_ = true;
      owner_.log("push: the gateway does not know the application id \"" + app_id_ +
                 "\"; push is off for this run");
      return;
    }
    const Json json = status == 200 ? Json::parse(register_.answer, nullptr, false) : Json();
    PushCredential answered{text_of(json, "push_user_id"), text_of(json, "registration_id"),
                            text_of(json, "secret")};
    // Covers a failed transfer, any other status, text that is not JSON and a missing field, since
    // each leaves a string empty.
    if (answered.push_user_id.empty() || answered.registration_id.empty() ||
        answered.secret.empty()) {
      failed(status == 0 ? "cannot reach the gateway (" + error + ")"
                         : "registration answered " + std::to_string(status),
             register_at_);
      return;
    }
    failures_ = 0;
    const bool changed = !credential_ || !(*credential_ == answered);
    // A failed save is only logged: the credential still serves this worker from memory.
    if (changed && !file_.save(answered)) owner_.log("push: cannot keep the credential");
    credential_ = answered;
    {
      std::lock_guard lock(mutex_);
      registered_ = true;
      // A new registration knows none of the tags: send them all again.
      if (changed) {
        for (const auto& [name, value] : all_tags_) pending_tags_[name] = value;
      }
    }
    owner_.log("push: registered as " + answered.push_user_id);
    owner_.loop_.post([weak = weak_, answered] {
      if (auto* owner = weak.get()) owner->on_ids(answered);
    });
  }

  // Keeps a copy of the batch, so on_tags() can put it back if the call fails.
  void start_tags(const std::map<std::string, std::string>& tags) {
    in_flight_tags_ = tags;
    const std::string body = Json{{"tags", tags}}.dump();
    start(tags_, "tags", &body, kControlTimeoutMs, true);
  }

  // Holds the lock throughout because it changes pending_tags_. If "a"=1 fails with a 500 while
  // "a"=2 has been set meanwhile, try_emplace leaves the 2 in place.
  void on_tags(int status, const std::string& error) {
    std::lock_guard lock(mutex_);
    if (status == 200) {
      failures_ = 0;
      return;
    }
    // Not sent: what is not newer goes again.
    for (const auto& [name, value] : in_flight_tags_) pending_tags_.try_emplace(name, value);
    // The tags stay pending and go out once the worker has registered again.
    if (status == 401) {
      registered_ = false;
      return;
    }
    if (status == 400 || status == 413) {
      owner_.log("push: the gateway refused the tags (" + std::to_string(status) + ")");
      for (const auto& [name, value] : in_flight_tags_) pending_tags_.erase(name);
      return;
    }
    failed(status == 0 ? "cannot send the tags (" + error + ")"
                       : "tags answered " + std::to_string(status),
           tags_at_);
  }

  void start_poll() {
    owner_.poll_waiting_ = true;
    start(poll_, "poll?after=" + std::to_string(after_), nullptr, options_.wait_ms + kPollGraceMs,
          false);
  }

  void on_poll(int status, const std::string& error) {
    // The gateway had nothing to deliver within its wait. The next poll starts at once, since the
    // gateway does the waiting.
    if (status == 204) {
      failures_ = 0;
      poll_at_ = SteadyClock::now();
      return;
    }
    // The credential is no longer accepted. Polling stops until on_register() sets registered_
    // again, and no backoff is added.
    if (status == 401) {
      std::lock_guard lock(mutex_);
      registered_ = false;
      register_wanted_ = true;
      return;
    }
    // Parsing without exceptions gives a discarded value for bad text, which is not an object and
    // so ends in the failure branch below.
    const Json json = status == 200 ? Json::parse(poll_.answer, nullptr, false) : Json();
    const auto list = json.is_object() ? json.find("deliveries") : json.end();
    if (status != 200 || list == json.end() || !list->is_array()) {
      failed(status == 0 ? "the poll failed (" + error + ")"
                         : "the poll answered " + std::to_string(status),
             poll_at_);
      return;
    }
    failures_ = 0;
    poll_at_ = SteadyClock::now();
    for (const auto& delivery : *list) deliver(delivery);
  }

  // Skips an entry without an integer id or a data object; the others in the same answer still go
  // through.
  void deliver(const Json& delivery) {
    const auto id = delivery.find("id");
    const auto data = delivery.find("data");
    if (id == delivery.end() || !id->is_number_integer() || data == delivery.end() ||
        !data->is_object()) {
      return;
    }
    const int64_t number = id->get<int64_t>();
    // Delivery is at least once: what came before is acknowledged, and not shown again.
    if (number <= after_) return;
    // Moved on before the size check, so an oversized delivery is acknowledged by the next poll
    // and not asked for again. With after_ at 7, an answer holding 7 and 8 skips 7, handles 8 and
    // leads to "poll?after=8".
    after_ = number;
    if (data->size() > kMaxDataFields || data->dump().size() > kMaxDataBytes) {
      owner_.log("push: dropped delivery " + std::to_string(number) + ", over the size limit");
      return;
    }
    PushNotification notification;
    // Strings pass through as they are and other values become JSON text: the number 5 arrives as
    // "5", true as "true".
    for (const auto& [name, value] : data->items()) {
      notification.additional_data[name] =
          value.is_string() ? value.get_ref<const std::string&>() : value.dump();
    }
    owner_.loop_.post([weak = weak_, notification = std::move(notification)] {
      if (auto* owner = weak.get()) owner->on_notification(notification);
    });
  }

  GatewayPushClient& owner_;
  const GatewayPushOptions options_;
  const WeakPtr<GatewayPushClient> weak_;
  const std::string app_id_;
  const std::string gateway_;
  const PushCredentialFile file_;

  // Shared with the loop's thread.
  std::mutex mutex_;
  bool stopping_ = false;
  bool register_wanted_ = false;
  bool registered_ = false;
  bool refused_ = false;
  std::map<std::string, std::string> pending_tags_;
  std::map<std::string, std::string> all_tags_;

  // The worker's own.
  std::optional<PushCredential> credential_;
  std::map<std::string, std::string> in_flight_tags_;
  Transfer register_, tags_, poll_;
  // These start at the clock's epoch, so no call has to wait before its first try.
  SteadyClock::time_point register_at_{}, tags_at_{}, poll_at_{};
  int failures_ = 0;
  int64_t after_ = 0;
  CURLM* multi_;
  std::mt19937_64 random_;
  std::thread thread_;
};

GatewayPushClient::GatewayPushClient(Loop& loop, GatewayPushOptions options)
    : loop_(loop), options_(std::move(options)) {}

// Joins the thread while the members it uses through owner_ still exist; left to member
// destruction, weak_ would go before the worker.
GatewayPushClient::~GatewayPushClient() {
  worker_.reset();
}

// Also called on the worker's thread, so options_.log has to accept calls from there.
void GatewayPushClient::log(const std::string& line) const {
  if (!settings_.logging) return;
  if (options_.log) {
    options_.log(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

void GatewayPushClient::set_settings(const PushSettings& settings) {
  settings_ = settings;
  // Alerts of the client's own are never shown: the app draws everything itself.
}

// A second call returns true and ignores its app_id. Later checks overwrite why, so with several
// things missing the last one is logged. The data folder must be writable only when no credential
// could be loaded. auto_register is read here, so settings have to be given before.
bool GatewayPushClient::init(std::string_view app_id) {
  if (worker_) return true;
  std::string why;
  if (options_.base_url.empty()) why = "no server address";
  if (app_id.empty()) why = "no application id";
  if (options_.key == nullptr || !options_.key->valid()) why = "no key to keep a credential with";
  std::optional<PushCredential> stored;
  if (why.empty()) {
    const PushCredentialFile file(options_.credential_file, *options_.key);
    stored = file.load();
    if (!stored && !file.writable()) why = "cannot keep a credential in the data folder";
  }
  if (!why.empty()) {
    log("push: cannot start: " + why);
    return false;
  }
  worker_ = std::make_unique<Worker>(*this, std::string(app_id), std::move(stored),
                                     settings_.auto_register);
  initialised_ = true;
  return true;
}

void GatewayPushClient::add_notification_handler(ListenerKey key, NotificationHandler handler) {
  received_.add(key, std::move(handler));
}

void GatewayPushClient::remove_notification_handler(ListenerKey key) {
  received_.remove(key);
}

void GatewayPushClient::request_ids(IdsHandler handler) {
  ids_handler_ = std::move(handler);
  // Without automatic registration, asking for the ids is what registers.
  if (worker_) worker_->want_registration();
  // A handler that comes after the ids gets them too.
  if (ids_) {
    // Posted, so the handler never runs inside request_ids(). It looks up the handler when it
    // runs, so a later request that replaced it gets the ids.
    loop_.post([weak = weak_.get_weak_ptr(), ids = *ids_] {
      if (auto* self = weak.get(); self && self->ids_handler_) {
        auto current = self->ids_handler_;
        current(ids.push_user_id, ids.registration_id);
      }
    });
  }
}

// Without a worker the tag is dropped, so call this after init() has succeeded.
void GatewayPushClient::set_tag(std::string_view tag, std::string_view value) {
  if (worker_) worker_->set_tag(std::string(tag), std::string(value));
}

// Compares only the two ids: a registration that brings just a new secret is stored without
// calling the handler again.
void GatewayPushClient::on_ids(const PushCredential& credential) {
  const bool changed = !ids_ || ids_->push_user_id != credential.push_user_id ||
                       ids_->registration_id != credential.registration_id;
  ids_ = credential;
  if (!changed || !ids_handler_) return;
  // A copy, so a handler that asks again cannot pull the function from under itself.
  auto handler = ids_handler_;
  handler(credential.push_user_id, credential.registration_id);
}

void GatewayPushClient::on_notification(const PushNotification& notification) {
  // Counted before the handlers run, so one that reads status() finds its own notification
  // included.
  ++received_count_;
  received_.emit(notification);
}

GatewayPushStatus GatewayPushClient::status() const {
  GatewayPushStatus status;
  status.initialised = initialised_;
  if (ids_) {
    status.user_id = ids_->push_user_id;
    status.registration_id = ids_->registration_id;
  }
  status.poll_waiting = poll_waiting_;
  status.received = received_count_;
  return status;
}

}  // namespace kestrum
