#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "http/service.h"

struct MHD_Connection;
struct MHD_Daemon;

namespace kestrum::server {

class WorkerPool;

// The HTTP layer's settings and limits. A zero count means "sized to the machine".
struct HttpTuning {
  // Threads that read and write connections; each serves many connections.
  size_t polling_threads = 0;
  // Threads that run requests, so a slow one holds up no connection but its own.
  size_t workers = 0;
  size_t max_connections = 4096;
  // Connections one client address may hold open at once (0: no cap).
  size_t max_connections_per_address = 256;
  // A connection with nothing sent or received for this long is closed.
  unsigned idle_timeout_s = 30;
  // A connection that has not sent a whole request head within this time is closed, so
  // a client trickling header lines cannot hold a connection for ever.
  unsigned head_deadline_s = 30;
  // Room for the request line and the header block of one request; past it the answer
  // is 414 (a long URL) or 431 and the connection is closed.
  size_t head_bytes = 32 * 1024;
  int listen_backlog = 1024;
  // The client address is the first X-Forwarded-For hop (behind a reverse proxy); then
  // the per-address connection cap is left off, as every connection comes from the proxy.
  bool trust_proxy = false;

  size_t polling_thread_count() const;
  size_t worker_count() const;
};

// Request bodies larger than this are refused before they are read.
inline constexpr size_t kMaxBodyBytes = 10 * 1024 * 1024;
// How long a stop waits for requests in flight before it answers them 503.
inline constexpr int kStopGraceMs = 10000;

// One line per request; never the query, which can carry a password.
using RequestLogger = std::function<void(const std::string& line)>;
// Each answered request's path, status and time from its head to its answer.
using RequestObserver = std::function<void(const std::string& path, int status, double seconds)>;

struct HttpRequest {
  std::string method;
  std::string path;    // percent-decoded, without the query
  std::string target;  // as sent: path and query
  std::string content_type;
  std::string authorization;  // the header as sent; never logged
  std::string client;         // the client's address
  std::string body;
};

// One request and its answer. The answer can come from any thread, at once or later;
// until then the connection waits without holding a thread.
class Exchange {
 public:
  const HttpRequest& request() const { return request_; }
  // Sends `reply`; every call after the first does nothing.
  void answer(Reply reply);

 private:
  friend class HttpServer;
  explicit Exchange(class HttpServer& server) : server_(server) {}

  HttpServer& server_;
  HttpRequest request_;
  std::mutex mutex_;
  MHD_Connection* connection_ = nullptr;
  bool dispatched_ = false;
  bool suspended_ = false;
  bool answered_ = false;
  std::optional<Reply> reply_;
};

using RequestHandler = std::function<void(const std::shared_ptr<Exchange>& exchange)>;

// Serves the Service under "/kestrum/" on one address.
class HttpServer {
 public:
  HttpServer(Service& service, HttpTuning tuning, RequestLogger logger);
  // Any handler; it answers each exchange once, now or later.
  HttpServer(RequestHandler handler, HttpTuning tuning, RequestLogger logger);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Before run(): called once when stopping starts, before the requests in flight are
  // waited for, so that whoever holds answers back (long polls) can give them now.
  void on_stop(std::function<void()> hook);

  // Binds and listens; port 0 picks a free port. The port bound, or nothing. Connections
  // wait in the backlog until run().
  std::optional<int> bind(const std::string& host, int port);
  // Serves until stop(), then stops gracefully: no new connections, the requests in
  // flight answered, then every connection closed. False if it could not serve.
  bool run();
  // Any thread, also before run().
  void stop();

  // Requests whose path starts with `prefix` go to `handler` instead, on the polling
  // thread: it must not block, and answers each exchange once, now or later (a long poll
  // keeps it until there is something to say). A stop waits kStopGraceMs for exchanges
  // still open, then answers them 503. Before run().
  void route(std::string prefix, RequestHandler handler);
  // Told of every answered request (the metrics); before run().
  void observe(RequestObserver observer) { observer_ = std::move(observer); }

  // The same layer answering one fixed body at every path, on the polling threads: the
  // floor of the HTTP layer, for the benchmarks.
  static std::unique_ptr<HttpServer> fixed_body(std::string body, HttpTuning tuning);

 private:
  friend class Exchange;
  struct Callbacks;

  void resume(Exchange& exchange);
  const RequestHandler& handler_for(const std::string& path) const;
  void shut_down();

  RequestHandler handler_;
  std::vector<std::pair<std::string, RequestHandler>> routes_;
  std::function<void()> on_stop_;
  HttpTuning tuning_;
  RequestLogger logger_;
  RequestObserver observer_;
  std::unique_ptr<WorkerPool> workers_;
  int listen_fd_ = -1;
  MHD_Daemon* daemon_ = nullptr;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_requested_ = false;
  bool shut_down_ = false;
  std::set<std::shared_ptr<Exchange>> suspended_;
  std::atomic<int> in_flight_{0};
  std::atomic<bool> closing_{false};   // answers ask clients to close
  std::atomic<bool> draining_{false};  // new requests are answered 503

  class HeadDeadlines;
  std::unique_ptr<HeadDeadlines> head_deadlines_;
  class DelayedAnswers;
  std::unique_ptr<DelayedAnswers> delayed_;
};

}  // namespace kestrum::server
