/*
 * Takes HTTP requests on the loop's side and runs them on one network thread. send wraps a request
 * in a Transfer and queues it; the worker takes over the queue, lets curl's multi handle drive the
 * transfers, and posts each outcome back to the loop as an answer or a typed failure. The mutex
 * guards the queue and the stop flag, while the active list belongs to the network thread until
 * that thread is joined.
 */
#include "platform/http/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http/http_call_state.h"

namespace kestrum {
namespace {

// curl's global set-up must happen once, before other curl calls, however many clients are made.
void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Everything one transfer needs, owned by the network thread once queued.
struct Transfer {
  HttpRequest request;
  std::shared_ptr<detail::HttpCallState> state;
  int64_t idle_timeout_ms = 0;
  size_t cap = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  bool too_large = false;
  std::shared_ptr<const CurlHttpClient::UnreachableFn> unreachable;

  ~Transfer() {
    // The handle goes before the list, because curl reads the header list in place while the
    // handle may use it.
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Checked before appending, so body never grows past cap: with a cap of 10 and 8 bytes held, a
  // chunk of 3 is refused. This also covers answers that do not announce their length, which
  // cannot be refused up front.
  if (transfer->body.size() + n > transfer->cap) {
    transfer->too_large = true;
    return 0;  // makes curl stop with a write error
  }
  transfer->body.append(data, n);
  return n;
}

HttpErrorKind kind_of(CURLcode code, const Transfer& transfer) {
  // A stop by on_write arrives here as a write error, which would fall to kOther, so the flag is
  // looked at before the code.
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) return HttpErrorKind::kTooLarge;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpErrorKind::kTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return HttpErrorKind::kConnect;
    default:
      return HttpErrorKind::kOther;
  }
}

// "scheme://host:port" of a URL, through curl's own URL parser; empty if it cannot read it.
std::string origin_of(const std::string& url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return {};
  std::string origin;
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    // An https URL that names no port yields 443 here, because CURLU_DEFAULT_PORT fills in the
    // scheme's own. User name, password, path and query are not read out.
    origin = std::string(scheme) + "://" + host + ":" + port;
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(parsed);
  return origin;
}

// Sets up the easy handle. No verbose output and no error buffer: the URL may carry a
// password, and nothing here may end up in a log.
bool configure(Transfer& t) {
  t.easy = curl_easy_init();
  if (!t.easy) return false;
  CURL* e = t.easy;
  const HttpRequest& r = t.request;
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // A redirect therefore arrives as a 3xx status, which report turns into a kStatus failure.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  // Lets finish_done get from a curl handle back to its Transfer. curl keeps this address, so the
  // Transfer must stay put on the heap; only the unique_ptr to it may move.
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap));

  // The idle time-out: fewer than 1 byte per second for that long ends the transfer.
  const long idle_s = static_cast<long>(std::max<int64_t>(1, (t.idle_timeout_ms + 999) / 1000));
  // curl counts this time in whole seconds, so the milliseconds are rounded up, with a floor of 1:
  // 1500 becomes 2, and 0 becomes 1.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, idle_s);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.idle_timeout_ms));

  if (r.method == HttpMethod::kPost) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    // curl keeps this pointer without copying, so the request's body must stay untouched until the
    // transfer ends. The explicit size lets the body hold zero bytes.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
    // curl would otherwise wait for "100 Continue" before sending a large body.
    t.headers = curl_slist_append(t.headers, "Expect:");
    if (r.body_kind == HttpBodyKind::kForm) {
      t.headers = curl_slist_append(t.headers, "Content-Type: application/x-www-form-urlencoded");
    } else if (!r.header) {
      // A raw body without a header of the app's own goes without curl's form type.
      t.headers = curl_slist_append(t.headers, "Content-Type:");
    }
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  if (r.header) {
    const std::string line = r.header->name + ": " + r.header->value;
    t.headers = curl_slist_append(t.headers, line.c_str());
  }
  if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
  return true;
}

}  // namespace

// Owns the network thread and the multi handle. While the thread runs, other threads may only
// queue under the mutex and call curl_multi_wakeup, which curl allows from any thread.
class CurlHttpClient::Worker {
 public:
  explicit Worker(Loop& loop) : loop_(loop) {
    global_init_once();
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { run(); });
  }

  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    curl_multi_wakeup(multi_);
    // After the join the network thread no longer touches active_, queued_ or multi_, so the rest
    // takes no lock. drop takes started handles out of multi_ before it is cleaned up.
    thread_.join();
    // Requests still out are dropped unanswered: their receivers are going away with us.
    for (auto& t : active_) drop(*t);
    for (auto& t : queued_) drop(*t);
    curl_multi_cleanup(multi_);
  }

  void enqueue(std::unique_ptr<Transfer> transfer) {
    {
      std::lock_guard lock(mutex_);
      queued_.push_back(std::move(transfer));
    }
    // A wakeup sent while the thread is not polling makes its next poll return at once, so a
    // request queued just after the swap in run does not wait out the poll.
    curl_multi_wakeup(multi_);
  }

 private:
  // Runs on the thread that destroys the client, the loop's: the call is detached and
  // counted as delivered, so settle does not wait for it.
  void drop(Transfer& t) {
    if (t.easy) curl_multi_remove_handle(multi_, t.easy);
    t.state->detach();
    t.state->deliver_failure(HttpError{HttpErrorKind::kOther, 0, "client shut down"});
  }

  void run() {
    for (;;) {
      std::deque<std::unique_ptr<Transfer>> incoming;
      {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        incoming.swap(queued_);
      }
      for (auto& t : incoming) start(std::move(t));
      int running = 0;
      curl_multi_perform(multi_, &running);
      finish_done();
      // curl shortens the wait to its own next time-out (the idle checks among them).
      curl_multi_poll(multi_, nullptr, 0, active_.empty() ? 30000 : 1000, nullptr);
    }
  }

  void start(std::unique_ptr<Transfer> t) {
    if (!configure(*t) || curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
      post_failure(*t, HttpError{HttpErrorKind::kOther, 0, "could not start the request"});
      return;
    }
    active_.push_back(std::move(t));
  }

  void finish_done() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* raw = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
      // Copied out first, because removing the handle invalidates msg.
      const CURLcode code = msg->data.result;
      curl_multi_remove_handle(multi_, msg->easy_handle);
      auto it = std::find_if(active_.begin(), active_.end(),
                             [raw](const auto& t) { return t.get() == raw; });
      if (it == active_.end()) continue;
      std::unique_ptr<Transfer> t = std::move(*it);
      active_.erase(it);
      report(*t, code);
    }
  }

  void report(Transfer& t, CURLcode code) {
    if (code != CURLE_OK) {
      const HttpErrorKind kind = kind_of(code, t);
      // The observer is posted ahead of the failure. Its lambda shares ownership of the observer
      // and carries the origin by value, so it needs neither the Transfer nor the Worker when it
      // runs.
      if (kind == HttpErrorKind::kConnect && t.unreachable) {
        loop_.post(
            [observer = t.unreachable, origin = origin_of(t.request.url)] { (*observer)(origin); });
      }
      post_failure(t, HttpError{kind, 0,
                                kind == HttpErrorKind::kTooLarge ? "answer too large"
                                                                 : curl_easy_strerror(code)});
      return;
    }
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
      post_failure(t, HttpError{HttpErrorKind::kStatus, static_cast<int>(status),
                                "HTTP status " + std::to_string(status)});
      return;
    }
    // State and body are moved out; finish_done then destroys what is left of the Transfer on the
    // network thread.
    loop_.post([state = std::move(t.state),
                response = HttpResponse{static_cast<int>(status), std::move(t.body)}] {
      state->deliver_complete(response);
    });
  }

  void post_failure(Transfer& t, HttpError error) {
    // The state moves to the loop's thread so that nothing of the app is destroyed here.
    loop_.post(
        [state = std::move(t.state), error = std::move(error)] { state->deliver_failure(error); });
  }

  Loop& loop_;
  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  bool stop_ = false;
  std::deque<std::unique_ptr<Transfer>> queued_;
  std::vector<std::unique_ptr<Transfer>> active_;  // network thread only
  std::thread thread_;
};

CurlHttpClient::CurlHttpClient(Loop& loop) : worker_(std::make_unique<Worker>(loop)) {}

CurlHttpClient::~CurlHttpClient() = default;

HttpCall CurlHttpClient::send(HttpRequest request, HttpHandlers handlers) {
  auto transfer = std::make_unique<Transfer>();
  transfer->idle_timeout_ms = idle_timeout_for(request);
  transfer->cap =
      request.max_response_bytes ? request.max_response_bytes : kDefaultMaxResponseBytes;
  transfer->request = std::move(request);
  transfer->unreachable = unreachable_;
  // Counted before the state exists, so the matching subtraction cannot come first. The callback
  // captures outstanding_ itself rather than the client.
  outstanding_->fetch_add(1);
  transfer->state = std::make_shared<detail::HttpCallState>(
      std::move(handlers), [count = outstanding_] { count->fetch_sub(1); });
  HttpCall call(transfer->state);
  worker_->enqueue(std::move(transfer));
  return call;
}

void CurlHttpClient::set_unreachable_observer(UnreachableFn observer) {
  // Installs a new object instead of changing the old one, so transfers already sent keep their
  // observer and the network thread needs no lock to read it. An empty function becomes null,
  // which report tests for.
  unreachable_ = observer ? std::make_shared<const UnreachableFn>(std::move(observer)) : nullptr;
}

}  // namespace kestrum
