/*
 * Runs libmicrohttpd and turns its callbacks into exchanges that a handler answers at once or
 * later. The request line creates an Exchange in a Slot, the head and body fill its request, and
 * complete() hands it to a route or the default handler. An answer that is not ready by then
 * leaves the connection suspended, and Exchange::answer() stores the reply and resumes it, so the
 * library calls back and the reply is queued. Where both locks are held, the exchange's mutex is
 * taken before the server's. The order of use is routes and hooks, bind(), run(), then stop() from
 * any thread.
 */
#include "http/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "http/request_log.h"
#include "util/wall_clock.h"
#include "util/worker_pool.h"

namespace kestrum::server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPrefix = "/kestrum/";

// Steady time, so setting the system clock cannot trip or stretch a head deadline. Only
// differences between two values mean anything.
int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

// Gives an empty string for a null address or a family other than IPv4 and IPv6, because the
// zeroed buffer is then returned untouched. begin() turns that into "unknown".
std::string address_text(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address == nullptr) return std::string();
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
  }
  return text;
}

// The first hop of an X-Forwarded-For list, trimmed.
std::string first_forwarded_hop(std::string_view header) {
  // Without a comma find() gives npos and the whole header is kept. For " a , b" the cut leaves "
  // a ", and trimming gives "a"; a blank first hop gives an empty string, which begin() ignores.
  header = header.substr(0, header.find(','));
  const size_t begin = header.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return std::string();
  const size_t end = header.find_last_not_of(" \t");
  return std::string(header.substr(begin, end - begin + 1));
}

// A missing header and an empty one look the same to the caller: both give an empty string.
std::string header_value(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : std::string();
}

Reply plain(int status, std::string body) {
  return Reply{status, "text/plain; charset=utf-8", std::move(body)};
}

// The app's protocol on top of HTTP: every "/kestrum/..." request goes to the Service.
Reply serve_request(Service& service, const HttpRequest& request) {
  if (request.method != "GET" && request.method != "POST" && request.method != "HEAD") {
    Reply reply = plain(405, "method not allowed\n");
    reply.headers.emplace_back("Allow", "GET, POST, HEAD");
    return reply;
  }
  // The bare prefix is not a Service call either: "/kestrum/" has 9 characters, the prefix's own
  // size, so it falls through to the operations paths and then to 404.
  if (request.path.size() <= kPrefix.size() || request.path.compare(0, kPrefix.size(), kPrefix)) {
    if (auto ops = service.operations(request.path)) return std::move(*ops);
    return plain(404, "not found\n");
  }
  // The query is parsed from the target as sent, since the path has already been decoded and
  // carries no query.
  auto query = FormFields::from_target(request.target);
  // Logged like any answer: path and status, no query.
  if (!query) return plain(400, "malformed query\n");
  Call call{std::move(*query), request.body, request.content_type, request.client};
  // For "/kestrum/list.php" the Service sees "list.php". The view points into the request's path,
  // which the caller's exchange keeps alive during the call.
  return service.handle(std::string_view(request.path).substr(kPrefix.size()), call);
}

}  // namespace

// hardware_concurrency() may return 0 when the count is unknown, so the clamp guarantees at least
// one thread. A configured value is taken as it is, without the clamp.
size_t HttpTuning::polling_thread_count() const {
  if (polling_threads) return polling_threads;
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 64);
}

// Four workers per hardware thread, kept between 16 and 64: 2 threads give 8, raised to 16; 8 give
// 32; 32 give 128, cut to 64.
size_t HttpTuning::worker_count() const {
  if (workers) return workers;
  return std::clamp<size_t>(4 * std::thread::hardware_concurrency(), 16, 64);
}

// Closes connections whose request head has not arrived in time. The library only knows
// an idle time-out, which every trickled byte renews. Each connection is timed from its
// opening or its previous answer until its next request head is whole.
class HttpServer::HeadDeadlines {
 public:
  struct Entry {
    int fd = -1;
    // Atomic because the library's threads set it without taking mutex_ while the sweeper reads
    // it.
    std::atomic<int64_t> waiting_since_ms{0};  // 0: not waiting for a head
  };

  // A deadline of 0 seconds starts no sweeper. Entries are still opened and closed, but nothing is
  // ever timed out.
  explicit HeadDeadlines(unsigned seconds) : deadline_ms_(int64_t{seconds} * 1000) {
    if (deadline_ms_ > 0) thread_ = std::thread([this] { sweep(); });
  }
  ~HeadDeadlines() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Entries still in the set here were never passed to close(), so they are freed now, after the
    // sweeper has been joined.
    for (Entry* entry : entries_) delete entry;
  }

  Entry* open(int fd) {
    auto* entry = new Entry;
    entry->fd = fd;
    entry->waiting_since_ms = now_ms();
    std::lock_guard lock(mutex_);
    entries_.insert(entry);
    return entry;
  }
  // Called before the library closes the socket, so the sweeper never shuts a reused fd.
  void close(Entry* entry) {
    {
      // The sweeper holds the same mutex for its whole pass, so once the entry is out of the set
      // no pass can still be using it and it can be deleted.
      std::lock_guard lock(mutex_);
      entries_.erase(entry);
    }
    delete entry;
  }
  static void head_received(Entry* entry) {
    // The entry is null when the library gave no socket for the connection; such a connection is
    // simply not timed.
    if (entry) entry->waiting_since_ms = 0;
  }
  static void answered(Entry* entry) {
    if (entry) entry->waiting_since_ms = now_ms();
  }

 private:
  void sweep() {
    std::unique_lock lock(mutex_);
    // Checks four times per deadline but at least once a second: 30 s gives min(1000, 7501) = 1000
    // ms, and 1 s gives 251 ms. A late head is therefore cut off up to about one period after its
    // deadline. The added 1 keeps the period above zero.
    const auto period = std::chrono::milliseconds(std::min<int64_t>(1000, deadline_ms_ / 4 + 1));
    while (!wake_.wait_for(lock, period, [this] { return stopping_; })) {
      const int64_t now = now_ms();
      for (Entry* entry : entries_) {
        const int64_t since = entry->waiting_since_ms;
        if (since == 0 || now - since < deadline_ms_) continue;
        // Cleared so that the next passes do not shut the same socket down again while the library
        // is still closing the connection.
        entry->waiting_since_ms = 0;
        // The library sees the end of the stream and closes the connection itself.
        ::shutdown(entry->fd, SHUT_RDWR);
      }
    }
  }

  const int64_t deadline_ms_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::set<Entry*> entries_;
  std::thread thread_;
};

// Answers held back for a while (a slowed-down login), with the connection suspended: one
// thread waits for the earliest, however many there are.
class HttpServer::DelayedAnswers {
 public:
  DelayedAnswers() : thread_([this] { run(); }) {}
  ~DelayedAnswers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void add(std::shared_ptr<Exchange> exchange, Reply reply) {
    const auto due = Clock::now() + std::chrono::milliseconds(reply.delay_ms);
    {
      // releasing_ is tested under the lock that release_all() sets it under, so an answer is
      // either in the map when that swaps it out or is sent straight away below. None can be left
      // waiting in between.
      std::lock_guard lock(mutex_);
      if (!releasing_) {
        waiting_.emplace(due, Held{std::move(exchange), std::move(reply)});
        wake_.notify_all();
        return;
      }
    }
    exchange->answer(std::move(reply));
  }
  // Stopping: what is held goes out now, and nothing is held from here on.
  void release_all() {
    std::multimap<Clock::time_point, Held> held;
    {
      std::lock_guard lock(mutex_);
      releasing_ = true;
      held.swap(waiting_);
    }
    // Answered outside the lock, from a map of its own, so resuming connections does not hold up
    // add() or the waiting thread.
    for (auto& [due, h] : held) h.exchange->answer(std::move(h.reply));
  }

 private:
  struct Held {
    std::shared_ptr<Exchange> exchange;
    Reply reply;
  };
  void run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (waiting_.empty()) {
        wake_.wait(lock);
        continue;
      }
      // The multimap is ordered by due time, so the first element is the next to go, and equal due
      // times can coexist. After each wait the loop looks again, because add() may have put in an
      // earlier one or release_all() may have emptied the map.
      const auto due = waiting_.begin()->first;
      if (Clock::now() < due) {
        wake_.wait_until(lock, due);
        continue;
      }
      Held held = std::move(waiting_.begin()->second);
      waiting_.erase(waiting_.begin());
      // The entry is already out of the map, so the lock can be dropped while answering, and other
      // threads can add answers meanwhile.
      lock.unlock();
      held.exchange->answer(std::move(held.reply));
      lock.lock();
    }
    for (auto& [due, held] : waiting_) held.exchange->answer(std::move(held.reply));
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool releasing_ = false;
  std::multimap<Clock::time_point, Held> waiting_;
  // Declared last because the constructor starts the thread in its initialiser list: run() uses
  // the mutex, the flags and the map at once, and members are initialised in order of declaration.
  std::thread thread_;
};

// The library's callbacks, as static members so they can reach the server's internals.
struct HttpServer::Callbacks {
  // Per request, while it lives in the library: ours is the exchange.
  struct Slot {
    std::shared_ptr<Exchange> exchange;
    // 0 until queue() has set a reply; on_completed() then asks the library for the status
    // instead.
    int status = 0;
    size_t bytes = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  };

  static HeadDeadlines::Entry* deadline_entry(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<HeadDeadlines::Entry*>(info->socket_context) : nullptr;
  }

  static void on_connection(void* cls, MHD_Connection* connection, void** socket_context,
                            MHD_ConnectionNotificationCode code) {
    auto* server = static_cast<HttpServer*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      // The library keeps this pointer with the connection, which is how deadline_entry() finds it
      // again for every request on it.
      if (info) *socket_context = server->head_deadlines_->open(info->connect_fd);
    } else if (*socket_context) {
      server->head_deadlines_->close(static_cast<HeadDeadlines::Entry*>(*socket_context));
      *socket_context = nullptr;
    }
  }

  // The request line has arrived: the exchange starts with the target as sent.
  static void* on_request_line(void* cls, const char* uri, MHD_Connection* connection) {
    auto* server = static_cast<HttpServer*>(cls);
    // The returned slot becomes *con_cls in the later callbacks for this request, and
    // on_completed() deletes it. The exchange itself is shared, so a handler may keep it longer
    // than the slot lives.
    auto* slot = new Slot;
    slot->exchange.reset(new Exchange(*server));
    slot->exchange->connection_ = connection;
    slot->exchange->request_.target = uri ? uri : "";
    return slot;
  }

  static MHD_Result on_request(void* cls, MHD_Connection* connection, const char* url,
                               const char* method, const char*, const char* upload_data,
                               size_t* upload_data_size, void** con_cls) {
    auto* server = static_cast<HttpServer*>(cls);
    auto* slot = static_cast<Slot*>(*con_cls);
    if (slot == nullptr) return MHD_NO;
    Exchange& exchange = *slot->exchange;
    HttpRequest& request = exchange.request_;
    // The library calls this several times per request: first with the head, then with pieces of
    // the body, then with no data once all is in, and again after a resume. An empty method marks
    // the first call, as begin() fills it in.
    if (request.method.empty()) return begin(*server, connection, url, method, *slot);
    if (*upload_data_size != 0) {
      // A body sent in chunks, without a length to refuse it by up front, is cut off.
      if (request.body.size() + *upload_data_size > kMaxBodyBytes) return MHD_NO;
      request.body.append(upload_data, *upload_data_size);
      *upload_data_size = 0;
      return MHD_YES;
    }
    return complete(*server, connection, *slot);
  }

  // The head is whole: read what the handler needs and refuse an oversized body unread.
  static MHD_Result begin(HttpServer& server, MHD_Connection* connection, const char* url,
                          const char* method, Slot& slot) {
    // The head is in, so its timer stops. A slow body is left to the idle time-out.
    HeadDeadlines::head_received(deadline_entry(connection));
    HttpRequest& request = slot.exchange->request_;
    request.method = method;
    request.path = url;
    request.content_type = header_value(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
    request.authorization = header_value(connection, MHD_HTTP_HEADER_AUTHORIZATION);
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    request.client = address_text(info ? info->client_addr : nullptr);
    // Never empty: an empty address is how in-process calls say they have none.
    if (request.client.empty()) request.client = "unknown";
    if (server.tuning_.trust_proxy) {
      const std::string hop = first_forwarded_hop(header_value(connection, "X-Forwarded-For"));
      // The header is believed only when trust_proxy is set. Without a usable hop the socket's
      // address stays in place.
      if (!hop.empty()) request.client = hop;
    }
    const std::string length = header_value(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (!length.empty()) {
      // A number too large for the type saturates at its maximum, so it is refused as well. A body
      // of exactly 10485760 bytes passes and one byte more gets 413. That refusal never sets
      // dispatched_, so it is not counted in in_flight_.
      const unsigned long long declared = std::strtoull(length.c_str(), nullptr, 10);
      if (declared > kMaxBodyBytes) return queue(server, connection, slot, plain(413, "413\n"));
      request.body.reserve(static_cast<size_t>(declared));
    }
    return MHD_YES;
  }

  // The whole request is in: answer it now, or suspend the connection until it is.
  static MHD_Result complete(HttpServer& server, MHD_Connection* connection, Slot& slot) {
    Exchange& exchange = *slot.exchange;
    std::unique_lock lock(exchange.mutex_);
    // Reached when the library calls again after a resume: answer() has stored the reply, and this
    // hands it over.
    if (exchange.reply_) {
      Reply reply = std::move(*exchange.reply_);
      exchange.reply_.reset();
      return queue(server, connection, slot, std::move(reply));
    }
    if (exchange.dispatched_) return MHD_YES;  // woken without an answer: keep waiting
    exchange.dispatched_ = true;
    // Counted together with setting dispatched_, also for the 503 below, because on_completed()
    // takes one off for each dispatched exchange.
    ++server.in_flight_;
    if (server.draining_) {
      exchange.answered_ = true;
      return queue(server, connection, slot, plain(503, "stopping\n"));
    }
    // The handler may call answer() on this very thread, which takes the same mutex; holding it
    // here would deadlock.
    lock.unlock();
    server.handler_for(exchange.request_.path)(slot.exchange);
    lock.lock();
    // Answered while the handler ran, by it or by another thread. suspended_ was still false, so
    // answer() only stored the reply and woke nothing.
    if (exchange.reply_) {
      Reply reply = std::move(*exchange.reply_);
      exchange.reply_.reset();
      return queue(server, connection, slot, std::move(reply));
    }
    {
      // From the check above to the suspension the exchange's mutex stays held. An answer arriving
      // now blocks until the connection is registered and suspended, so its resume can never come
      // before the suspend.
      std::lock_guard server_lock(server.mutex_);
      server.suspended_.insert(slot.exchange);
    }
    exchange.suspended_ = true;
    MHD_suspend_connection(connection);
    return MHD_YES;
  }

  static void release_body(void* cls) { delete static_cast<std::string*>(cls); }

  static MHD_Result queue(HttpServer& server, MHD_Connection* connection, Slot& slot, Reply reply) {
    // The library sends from this buffer after the function has returned, so the string lives on
    // the heap and release_body() frees it with the response.
    auto* body = new std::string(std::move(reply.body));
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        body->size(), body->data(), release_body, body);
    if (response == nullptr) {
      delete body;
      return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.content_type.c_str());
    // JPEG images are the one type sent without "no-store", so clients may cache them.
    if (reply.content_type != "image/jpeg") {
      MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    }
    for (const auto& [name, value] : reply.headers) {
      MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    // While stopping, clients are asked to go elsewhere for their next request.
    if (server.closing_) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    slot.status = reply.status;
    // Read before the response is released below, as the body may be freed with it.
    slot.bytes = body->size();
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    // Drops only this function's reference. A queued response is kept by the library until it is
    // sent; if queueing failed, this frees it and the body.
    MHD_destroy_response(response);
    return queued;
  }

  static void on_completed(void* cls, MHD_Connection* connection, void** con_cls,
                           MHD_RequestTerminationCode) {
    auto* server = static_cast<HttpServer*>(cls);
    auto* slot = static_cast<Slot*>(*con_cls);
    *con_cls = nullptr;
    // On a connection kept open the wait for the next request head starts here.
    HeadDeadlines::answered(deadline_entry(connection));
    if (slot == nullptr) return;
    const HttpRequest& request = slot->exchange->request_;
    // An empty method means the request ended before its head was whole, so there is no path to
    // log or observe.
    if ((server->logger_ || server->observer_) && !request.method.empty()) {
      int status = slot->status;
      // No reply was queued here, for instance because the body was cut off. The library's own
      // status is used if it has one, otherwise 0 is reported.
      if (status == 0) {
        const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_HTTP_STATUS);
        status = info ? static_cast<int>(info->http_status) : 0;
      }
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - slot->started;
      if (server->logger_) {
        server->logger_(request_log_line({.method = request.method,
                                          .path = request.path,
                                          .status = status,
                                          .body_bytes = slot->bytes,
                                          .seconds = took.count(),
                                          .wall_ms = SystemWallClock().now_ms()}));
      }
      if (server->observer_) server->observer_(request.path, status, took.count());
    }
    bool dispatched = false;
    {
      std::lock_guard lock(slot->exchange->mutex_);
      dispatched = slot->exchange->dispatched_;
      // An exchange answered later (after a hang-up) must not touch the connection.
      slot->exchange->answered_ = true;
      slot->exchange->connection_ = nullptr;
    }
    delete slot;
    if (dispatched && --server->in_flight_ == 0) {
      // The waiter in shut_down() tests in_flight_ under this mutex. Taking it before notifying
      // means the wake-up cannot fall between that test and the start of the wait.
      std::lock_guard lock(server->mutex_);
      server->changed_.notify_all();
    }
  }
};

void Exchange::answer(Reply reply) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    // Also true once the request has completed or been refused during a stop, so a late answer is
    // dropped here without touching the connection.
    if (answered_) return;
    answered_ = true;
    reply_ = std::move(reply);
    // If the connection is not suspended yet, the reply just stays in reply_ for complete() to
    // find when the handler returns.
    wake = suspended_;
    suspended_ = false;
  }
  // Suspended means the library will not touch the connection until it is resumed, so
  // the pointer is still good here.
  if (wake) server_.resume(*this);
}

void HttpServer::route(std::string prefix, RequestHandler handler) {
  routes_.emplace_back(std::move(prefix), std::move(handler));
}

const RequestHandler& HttpServer::handler_for(const std::string& path) const {
  // The first matching prefix wins, in the order of the route() calls, so a longer prefix must be
  // added before a shorter one that covers it. The match is on plain text: "/a" also takes "/ab".
  // The list is read without a lock, which is why routes must be set before run().
  for (const auto& [prefix, handler] : routes_) {
    if (path.compare(0, prefix.size(), prefix) == 0) return handler;
  }
  return handler_;
}

void HttpServer::resume(Exchange& exchange) {
  std::shared_ptr<Exchange> keep;
  {
    std::lock_guard lock(mutex_);
    // The set is ordered by shared pointer and the caller has only a reference, hence the search.
    // The reference moved to keep holds the exchange until the resume call has returned.
    for (auto it = suspended_.begin(); it != suspended_.end(); ++it) {
      if (it->get() == &exchange) {
        keep = *it;
        suspended_.erase(it);
        break;
      }
    }
  }
  MHD_resume_connection(exchange.connection_);
}

HttpServer::HttpServer(RequestHandler handler, HttpTuning tuning, RequestLogger logger)
    : handler_(std::move(handler)),
      tuning_(tuning),
      logger_(std::move(logger)),
      head_deadlines_(std::make_unique<HeadDeadlines>(tuning.head_deadline_s)) {}

HttpServer::HttpServer(Service& service, HttpTuning tuning, RequestLogger logger)
    : HttpServer(RequestHandler(), tuning, std::move(logger)) {
  workers_ = std::make_unique<WorkerPool>(tuning_.worker_count());
  delayed_ = std::make_unique<DelayedAnswers>();
  // Runs on a polling thread and only queues the work. The job holds the exchange by shared
  // pointer, so it stays valid even if the client is gone by the time a worker gets to it.
  handler_ = [this, &service](const std::shared_ptr<Exchange>& exchange) {
    workers_->submit([this, &service, exchange] {
      Reply reply = serve_request(service, exchange->request());
      // A delayed reply is parked with the timer thread, so a slowed-down login does not occupy a
      // worker while it waits.
      if (reply.delay_ms > 0) {
        delayed_->add(exchange, std::move(reply));
      } else {
        exchange->answer(std::move(reply));
      }
    });
  };
}

void HttpServer::on_stop(std::function<void()> hook) {
  on_stop_ = std::move(hook);
}

HttpServer::~HttpServer() {
  // Does nothing more if run() has already shut down or never started the daemon, as shut_down()
  // returns at once in both cases.
  stop();
  shut_down();
  // Workers still running answer exchanges already closed: their answers are dropped.
  workers_.reset();
  // After the workers, because their jobs call add() on it.
  delayed_.reset();
  // Still set only if bind() succeeded and run() did not pass the socket on to the library.
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

std::optional<int> HttpServer::bind(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // An empty host becomes a null node, which with AI_PASSIVE means every local interface.
  // AI_NUMERICSERV skips the lookup of service names, as the port is already a number.
  if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0) {
    return std::nullopt;
  }
  int fd = -1;
  // One host can resolve to several addresses; the first that can be both bound and listened on is
  // used, and the rest are ignored.
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, tuning_.listen_backlog) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return std::nullopt;
  // Asks the socket for its real port, since with port 0 the kernel has picked one. It comes in
  // network byte order, hence ntohs().
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  listen_fd_ = fd;
  if (bound.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

bool HttpServer::run() {
  if (listen_fd_ < 0) return false;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &length);
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
  // The library has to be told the family of a socket it did not open itself.
  if (bound.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
  const unsigned per_address =
      tuning_.trust_proxy ? 0u : static_cast<unsigned>(tuning_.max_connections_per_address);
  {
    std::unique_lock lock(mutex_);
    // A stop() that came before run() counts as a normal end. The mutex is held from this test
    // until the wait below, so a stop() in between cannot be missed.
    if (stop_requested_) return true;
    daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Callbacks::on_request, this, MHD_OPTION_LISTEN_SOCKET,
        listen_fd_, MHD_OPTION_THREAD_POOL_SIZE,
        static_cast<unsigned>(tuning_.polling_thread_count()), MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(tuning_.max_connections), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        per_address, MHD_OPTION_CONNECTION_TIMEOUT, tuning_.idle_timeout_s,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, tuning_.head_bytes, MHD_OPTION_URI_LOG_CALLBACK,
        &Callbacks::on_request_line, this, MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::on_completed,
        this, MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::on_connection, this, MHD_OPTION_END);
    // On failure the listening socket is still ours, and the destructor closes it.
    if (daemon_ == nullptr) return false;
    // The library owns the listening socket now.
    listen_fd_ = -1;
    changed_.wait(lock, [this] { return stop_requested_; });
  }
  shut_down();
  return true;
}

void HttpServer::stop() {
  std::lock_guard lock(mutex_);
  stop_requested_ = true;
  changed_.notify_all();
}

void HttpServer::shut_down() {
  std::unique_lock lock(mutex_);
  // Both run() and the destructor call this; the flag lets only the first do the work.
  if (shut_down_ || daemon_ == nullptr) return;
  shut_down_ = true;
  closing_ = true;
  // From here every answer closes its connection, and the requests started finish. The
  // listener stays with the library until the daemon stops: taking it away while the
  // polling threads run (quiescing) races their own epoll bookkeeping, and the library
  // aborts the process when it loses that race.
  if (on_stop_) {
    // The hook is expected to answer exchanges, and resuming them takes this mutex.
    lock.unlock();
    on_stop_();
    lock.lock();
  }
  changed_.wait_for(lock, std::chrono::milliseconds(kStopGraceMs),
                    [this] { return in_flight_ == 0; });
  lock.unlock();
  // Answers held back go out now rather than be cut off.
  if (delayed_) delayed_->release_all();
  lock.lock();
  // What is still waiting gets an answer that says so, rather than a cut connection.
  draining_ = true;
  // A copy, because each answer() resumes its connection and erases it from suspended_. Answering
  // also matters to the library, which requires suspended connections to be resumed before its
  // daemon is stopped.
  const auto waiting = suspended_;
  lock.unlock();
  for (const auto& exchange : waiting) exchange->answer(plain(503, "stopping\n"));
  lock.lock();
  // A last second for the 503 answers to be written before the connections are closed.
  changed_.wait_for(lock, std::chrono::seconds(1), [this] { return in_flight_ == 0; });
  MHD_Daemon* daemon = daemon_;
  daemon_ = nullptr;
  // Stopping waits for the polling threads, and their completion callbacks may take this mutex, so
  // it must be free by then.
  lock.unlock();
  MHD_stop_daemon(daemon);
}

std::unique_ptr<HttpServer> HttpServer::fixed_body(std::string body, HttpTuning tuning) {
  auto reply =
      std::make_shared<const Reply>(Reply{200, "application/xml; charset=utf-8", std::move(body)});
  // The handler answers before it returns, so complete() finds the reply and never suspends. The
  // reply is shared and constant, and each exchange gets its own copy. This constructor makes no
  // workers and no delayed answers.
  return std::make_unique<HttpServer>(
      [reply](const std::shared_ptr<Exchange>& exchange) { exchange->answer(*reply); }, tuning,
      nullptr);
}

}  // namespace kestrum::server
