// Requests per second of the listing feed and a stored photo at 1 and 32 connections, as wrk
// sees them over 127.0.0.1, on each back end: SQLite, PostgreSQL behind one instance, and
// PostgreSQL behind two instances with the clients split between them (half the
// connections each; one each at 1), next to the same HTTP layer answering the same bytes
// from memory. Each case is timed in turns (a block of each, then again), so a busy
// machine slows all of them alike; the figure is the median of the blocks. The instances
// run in this process, each with its own pool, service and polling threads.
//   bench_server_backends [SECONDS_PER_BLOCK=2] [ROUNDS=2]
// Without PGHOST it runs itself again inside a throw-away cluster (pg_virtualenv).
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auth/password.h"
#include "cli/data_folder.h"
#include "connection_holder.h"
#include "demo/demo_seed.h"
#include "in_turns.h"
#include "wrk_client.h"

namespace kestrum::server {
namespace {

HttpTuning bench_tuning() {
  HttpTuning tuning;
  tuning.max_connections_per_address = 0;  // every client of the benchmark is 127.0.0.1
  return tuning;
}

// One serving instance over a database: its own pool, service and HTTP layer.
struct Instance {
  DataFolder data;
  std::unique_ptr<LoginService> login;
  std::unique_ptr<Service> service;
  Running served;

  Instance(const std::string& folder, const std::string& database, const WallClock& clock) {
    std::string error;
    data = DataFolder::open(folder, &error, database, 48);
    if (!data) {
      std::fprintf(stderr, "bench_server_backends: %s\n", error.c_str());
      std::exit(1);
    }
    login = std::make_unique<LoginService>(*data.store, clock, ThrottlePolicy{});
    service = std::make_unique<Service>(
        ServiceContext{*data.store, *data.photos, clock, *login, "http://127.0.0.1"});
    served.start(std::make_unique<HttpServer>(*service, bench_tuning(), nullptr));
  }
  void seed(const WallClock& clock) {
    std::string error;
    if (!seed_demo(*data.store, *data.photos, clock, &error)) {
      std::fprintf(stderr, "bench_server_backends: cannot seed the demo: %s\n", error.c_str());
      std::exit(1);
    }
  }
  std::string answer(const std::string& target) {
    const std::string name = target.substr(9, target.find('?') - 9);
    const auto query = FormFields::from_target(target);
    return service->handle(name, Call{query ? *query : FormFields{}, "", ""}).body;
  }
};

struct Case {
  std::string name;
  std::string connections_text;
  std::vector<int> ports;
  int connections_each = 1;
  std::string target;
  int floor = -1;  // the fixed-body case it is read against
};

}  // namespace
}  // namespace kestrum::server

int main(int argc, char** argv) {
  using namespace kestrum::server;
  if (!std::getenv("PGHOST")) {
    // -t: a cluster in a temporary folder even as root.
    std::vector<char*> again = {const_cast<char*>("pg_virtualenv"), const_cast<char*>("-t"),
                                argv[0]};
    for (int i = 1; i < argc; ++i) again.push_back(argv[i]);
    again.push_back(nullptr);
    execvp("pg_virtualenv", again.data());
    std::fprintf(stderr, "bench_server_backends: needs PostgreSQL (pg_virtualenv) or PGHOST\n");
    return 1;
  }
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 2;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
  kestrum::bench::raise_open_file_limit();
  PasswordHasher::init();
  SystemWallClock clock;

  char pattern[] = "/tmp/kestrum-bench-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const char* database_name = std::getenv("PGDATABASE");
  const std::string postgres =
      std::string("dbname=") + (database_name ? database_name : "postgres");
  Instance sqlite(folder, "", clock);
  sqlite.seed(clock);
  Instance pg_a(folder, postgres, clock);
  pg_a.seed(clock);
  Instance pg_b(folder, postgres, clock);
  const DemoTargets on_sqlite = demo_targets(*sqlite.data.store, clock);
  const DemoTargets on_postgres = demo_targets(*pg_a.data.store, clock);
  Running fixed_listing, fixed_photo;
  fixed_listing.start(HttpServer::fixed_body(sqlite.answer(on_sqlite.listing), bench_tuning()));
  fixed_photo.start(HttpServer::fixed_body(sqlite.answer(on_sqlite.photo), bench_tuning()));

  std::vector<Case> cases;
  for (const int connections : {1, 32}) {
    const std::string n = std::to_string(connections);
    const int half = std::max(1, connections / 2);
    const std::string split = std::to_string(half) + " + " + std::to_string(half);
    for (const bool photo : {false, true}) {
      const std::string what = photo ? "stored photo" : "listing feed";
      const int fixed = static_cast<int>(cases.size());
      cases.push_back({"fixed body (" + what + ")",
                       n,
                       {(photo ? fixed_photo : fixed_listing).port},
                       connections,
                       photo ? on_sqlite.photo : on_sqlite.listing});
      cases.push_back({what + ", SQLite",
                       n,
                       {sqlite.served.port},
                       connections,
                       photo ? on_sqlite.photo : on_sqlite.listing,
                       fixed});
      const std::string pg_target = photo ? on_postgres.photo : on_postgres.listing;
      cases.push_back(
          {what + ", PostgreSQL x1", n, {pg_a.served.port}, connections, pg_target, fixed});
      cases.push_back({what + ", PostgreSQL x2",
                       split,
                       {pg_a.served.port, pg_b.served.port},
                       half,
                       pg_target,
                       fixed});
    }
  }

  std::map<size_t, std::vector<double>> figures;
  std::map<size_t, long> errors;
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      const WrkResult r = wrk_together(c.ports, c.target, c.connections_each, seconds);
      figures[i].push_back(r.requests_per_second);
      errors[i] += r.errors;
    }
  }
  std::printf("%-32s %11s %12s %8s %7s\n", "case", "connections", "requests/s", "of floor",
              "errors");
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const double rps = kestrum::bench::median_of(figures[i]);
    const double floor =
        c.floor >= 0 ? kestrum::bench::median_of(figures[static_cast<size_t>(c.floor)]) : 0;
    std::printf("%-32s %11s %12.0f %8.2f %7ld\n", c.name.c_str(), c.connections_text.c_str(), rps,
                floor > 0 ? rps / floor : 1.0, errors[i]);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
