#include "cli/serve.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include "cli/data_folder.h"
#include "demo/demo_seed.h"
#include "http/request_log.h"
#include "http/settings_keys.h"
#include "ops/metrics.h"
#include "photos/photo_sweep.h"
#include "push/push_listener.h"

namespace kestrum::server {
namespace {

std::string url_host(const std::string& host) {
  // A wildcard address is not one a client can use; the loopback is.
  if (host == "0.0.0.0" || host.empty()) return "127.0.0.1";
  if (host == "::") return "[::1]";
  if (host.find(':') != std::string::npos) return "[" + host + "]";
  return host;
}

void print_demo_accounts(Store& store) {
  for (const auto& account : demo_accounts(store)) {
    // A database seeded otherwise may not hold them; never offer an account that is not there.
    if (account.id == 0) continue;
    std::printf("demo account: role %d  %s  password %s  (%s, id %lld)\n", account.role,
                account.email.c_str(), account.password.c_str(), account.name.c_str(),
                static_cast<long long>(account.id));
  }
  std::fflush(stdout);
}

// Seeds an empty database; a database that already holds data is served as it is.
bool prepare_demo(Store& store, const PhotoStore& photos, const WallClock& clock) {
  if (!store.empty()) {
    if (!store.setting(kDemoSeededSetting)) {
      std::fprintf(stderr, "kestrum-server: the database is not empty; demo data not seeded\n");
    }
    return true;
  }
  std::string error;
  if (!seed_demo(store, photos, clock, &error)) {
    std::fprintf(stderr, "kestrum-server: cannot seed the demo: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool split_listen(const std::string& listen, std::string* host, int* port) {
  const size_t colon = listen.rfind(':');
  if (colon == std::string::npos || colon + 1 >= listen.size()) return false;
  std::string h = listen.substr(0, colon);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  int p = 0;
  for (size_t i = colon + 1; i < listen.size(); ++i) {
    const char c = listen[i];
    if (c < '0' || c > '9') return false;
    p = p * 10 + (c - '0');
    if (p > 65535) return false;
  }
  *host = h;
  *port = p;
  return true;
}

int serve(const ServeOptions& options) {
  std::string host;
  int port = 0;
  if (!split_listen(options.listen, &host, &port)) {
    std::fprintf(stderr, "kestrum-server: --listen wants HOST:PORT, not %s\n",
                 options.listen.c_str());
    return 2;
  }
  std::string error;
  DataFolder data =
      DataFolder::open(options.data_folder, &error, options.database, options.database_pool);
  if (!data) {
    std::fprintf(stderr, "kestrum-server: %s\n", error.c_str());
    return 1;
  }
  SystemWallClock clock;
  if (options.demo) {
    // Instances started together on one PostgreSQL database take turns, so one seeds and
    // the others find the demo there; the lock ends with its connection.
    auto turn = data.postgres ? data.database->acquire() : db::Database::Lease(nullptr, nullptr);
    if (turn && !turn->exec("SELECT pg_advisory_lock(727275)")) turn->exec("ROLLBACK");
    if (!prepare_demo(*data.store, *data.photos, clock)) return 1;
    if (turn) turn->exec("SELECT pg_advisory_unlock(727275)");
  }

  // Each connection is a file; the usual soft limit of 1024 is far below the connection cap.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Signals go to one waiting thread, so every other thread runs undisturbed.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  std::mutex log_mutex;
  // What the server does on its own is rare and always logged; --quiet drops the request log.
  const LogLine event_log = [&log_mutex, &clock](const std::string& line) {
    std::lock_guard lock(log_mutex);
    std::fprintf(stderr, "%s notice kestrum-server: %s\n", log_time(clock.now_ms()).c_str(),
                 line.c_str());
  };
  // Before any request: whatever is stray now was left by an earlier run.
  // With PostgreSQL other instances may have an upload in flight, so the grace applies.
  sweep_stray_photos(*data.store, *data.photos, clock.now_ms(),
                     data.postgres ? PhotoSweeper::kIntervalMs : 0, event_log);
  const PhotoSweeper sweeper(*data.store, *data.photos, event_log);

  LoginService login(*data.store, clock, options.throttle);
  // The public address is only known once the port is bound.
  ServiceContext context{*data.store, *data.photos, clock, login, std::string(), event_log};
  RequestLogger logger;
  if (!options.quiet) {
    logger = [&log_mutex](const std::string& line) {
      std::lock_guard lock(log_mutex);
      std::fprintf(stderr, "%s\n", line.c_str());
    };
  }
  auto service = std::make_unique<Service>(context);
  Metrics metrics(service->endpoint_names());
  metrics.set_database(data.database);
  service->context().metrics = &metrics;
  service->context().database = data.database.get();
  // The gateway outlives the HTTP layer, whose workers may still be running its requests.
  std::unique_ptr<push::PushStore> push_store;
  std::unique_ptr<push::PushGateway> gateway;
  std::unique_ptr<push::PushListener> listener;
  if (options.push) {
    push_store = std::make_unique<push::PushStore>(data.database);
    gateway =
        std::make_unique<push::PushGateway>(*push_store, clock, options.push_options, event_log);
    if (data.postgres) listener = std::make_unique<push::PushListener>(*gateway, *data.postgres);
  }
  HttpServer http(*service, options.tuning, logger);
  http.observe([&metrics](const std::string& path, int status, double seconds) {
    metrics.record_request(path, status, seconds);
  });
  if (gateway) {
    http.route(
        std::string(push::kGatewayPrefix),
        [&gateway](const std::shared_ptr<Exchange>& exchange) { gateway->handle(exchange); });
    http.on_stop([&gateway] { gateway->stop(); });
  }
  const auto bound = http.bind(host, port);
  if (!bound) {
    std::fprintf(stderr, "kestrum-server: cannot listen on %s\n", options.listen.c_str());
    return 1;
  }
  const std::string base = "http://" + url_host(host) + ":" + std::to_string(*bound);
  service->context().public_url =
      options.public_url.empty()
          ? base
          : options.public_url.substr(0, options.public_url.find_last_not_of('/') + 1);
  std::printf("%s\n", base.c_str());
  std::fflush(stdout);
  event_log("serving on " + base + " from " + data.database->description());
  if (options.demo) print_demo_accounts(*data.store);

  std::thread waiter([&http, signals] {
    int received = 0;
    sigwait(&signals, &received);
    http.stop();
  });
  const bool served = http.run();
  // run() also ends when listening fails; a signal to ourselves (blocked everywhere, so
  // only the waiter takes it) lets the waiter be joined.
  ::kill(::getpid(), SIGTERM);
  waiter.join();
  return served ? 0 : 1;
}

}  // namespace kestrum::server
