#pragma once
#include <atomic>
#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/service.h"

namespace httplib {
class Server;
}

namespace kestrum::server {

// The HTTP layer's settings. The defaults keep connections open for many requests and
// send small answers at once; `untuned()` gives the library's own defaults (Nagle on,
// five requests per connection), for comparison in the benchmarks.
struct HttpTuning {
  bool tcp_nodelay = true;
  size_t keep_alive_max_count = 100000;
  time_t keep_alive_timeout_s = 30;
  size_t threads = 64;
  int listen_backlog = 1024;

  static HttpTuning untuned();
};

// Request bodies larger than this are refused before they are read.
inline constexpr size_t kMaxBodyBytes = 10 * 1024 * 1024;

// One line per request; never the query, which can carry a password.
using RequestLogger = std::function<void(const std::string& line)>;

// Serves the Service under "/kestrum/" on one address.
class HttpServer {
 public:
  HttpServer(Service& service, HttpTuning tuning, RequestLogger logger);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens; port 0 picks a free port. The port bound, or nothing.
  std::optional<int> bind(const std::string& host, int port);
  // Serves until stop(); false if it could not.
  bool run();
  void stop();

  // The same server answering one fixed body at every path: the floor of the HTTP layer,
  // for the benchmarks.
  static std::unique_ptr<HttpServer> fixed_body(std::string body, HttpTuning tuning);

 private:
  HttpServer(HttpTuning tuning, RequestLogger logger);
  void apply_tuning();

  Service* service_ = nullptr;
  HttpTuning tuning_;
  RequestLogger logger_;
  std::unique_ptr<httplib::Server> server_;
  std::atomic<int> listen_socket_{-1};
};

}  // namespace kestrum::server
