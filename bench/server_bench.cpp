// Requests per second against kestrum-server's HTTP layer, as a client sees them: wrk
// (from scripts/packages.txt) drives the in-process server over 127.0.0.1 with 1, 32 and
// 256 kept-alive connections. "fixed body" is the same layer answering the listing's bytes
// from memory on its polling threads: the floor under the listing figure. Then the listing
// at 32 connections with and without a crowd of 1,000 idle and 64 slow-header connections
// open beside it. Every figure is timed in turns (a block of each case, then again), so a
// busy machine slows all of them alike; the figure is the median of the blocks.
// "unknown endpoint" goes through the workers and the Service to a 404: the cost of the
// hand-off from the polling threads, without the work of an endpoint.
// "login over budget" is a login from an address that spent its logins of the minute: the
// hand-off and the limiter's count in the database, answered 429 without a password check.
//   bench_server [SECONDS_PER_BLOCK=2] [ROUNDS=2]
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "auth/password.h"
#include "cli/data_folder.h"
#include "connection_holder.h"
#include "demo/demo_seed.h"
#include "http/http_server.h"
#include "in_turns.h"
#include "wrk_client.h"

namespace kestrum::server {
namespace {

// The demo in a temporary folder behind the server, and the fixed-body floor beside it.
struct Bench {
  std::string folder;
  DataFolder data;
  SystemWallClock clock;
  std::unique_ptr<LoginService> login;
  std::unique_ptr<Service> service;
  std::string listing, photo;
  Running served, fixed;

  Bench() {
    PasswordHasher::init();
    char pattern[] = "/tmp/kestrum-bench-XXXXXX";
    folder = mkdtemp(pattern);
    std::string error;
    data = DataFolder::open(folder, &error);
    seed_demo(*data.store, *data.photos, clock, &error);
    login = std::make_unique<LoginService>(*data.store, clock, ThrottlePolicy{});
    service = std::make_unique<Service>(
        ServiceContext{*data.store, *data.photos, clock, *login, "http://127.0.0.1"});
    pick_targets();
    HttpTuning tuning;
    tuning.max_connections_per_address = 0;  // every client of the benchmark is 127.0.0.1
    served.start(std::make_unique<HttpServer>(*service, tuning, nullptr));
    const std::string body = service
                                 ->handle(listing.substr(9, listing.find('?') - 9),
                                          Call{*FormFields::from_target(listing), "", ""})
                                 .body;
    fixed.start(HttpServer::fixed_body(body, tuning));
  }
  ~Bench() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  void pick_targets() {
    const DemoTargets targets = demo_targets(*data.store, clock);
    listing = targets.listing;
    photo = targets.photo;
  }
};

struct Case {
  std::string name;
  int connections;
  int port;
  std::string target;
  bool crowd = false;
  bool refused = false;       // answered other than 2xx, as meant
  bool spend_logins = false;  // the address's logins of the minute are spent first
};

// A login from 127.0.0.1, and one per login the minute allows from there (each a new
// e-mail, so no slow-down comes into it), straight to the service.
constexpr const char* kLogin = "/kestrum/access.php?onesignal=null&barPassword=X&barName=b%40x";
void spend_logins(Service& service) {
  for (int i = 0; i < RequestLimits{}.logins_per_minute; ++i) {
    const auto query =
        FormFields::parse("onesignal=null&barPassword=X&barName=s" + std::to_string(i) + "%40x");
    service.handle("access.php", Call{*query, "", "", "127.0.0.1"});
  }
}

}  // namespace
}  // namespace kestrum::server

int main(int argc, char** argv) {
  using namespace kestrum::server;
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 2;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
  kestrum::bench::raise_open_file_limit();
  Bench b;
  std::vector<Case> cases;
  for (int connections : {1, 32, 256}) {
    cases.push_back({"listing feed", connections, b.served.port, b.listing});
    cases.push_back({"fixed body", connections, b.fixed.port, b.listing});
    // Through the workers and the Service, with no work at the end: what the hand-off costs.
    cases.push_back(
        {"unknown endpoint (404)", connections, b.served.port, "/kestrum/none.php", false, true});
    cases.push_back({"stored photo", connections, b.served.port, b.photo});
    cases.push_back(
        {"login over budget (429)", connections, b.served.port, kLogin, false, true, true});
  }
  cases.push_back({"listing feed, quiet", 32, b.served.port, b.listing});
  cases.push_back({"listing feed, crowd beside", 32, b.served.port, b.listing, true});

  std::map<size_t, std::vector<double>> figures;
  std::map<size_t, long> errors;
  for (int round = 0; round < rounds; ++round) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      std::unique_ptr<kestrum::bench::ConnectionHolder> crowd;
      if (c.crowd) {
        kestrum::bench::ConnectionHolder::Crowd size;
        size.port = c.port;
        crowd = std::make_unique<kestrum::bench::ConnectionHolder>(size);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
      if (c.spend_logins) spend_logins(*b.service);
      const WrkResult r = wrk(c.port, c.target, c.connections, seconds, c.refused);
      if (crowd && (crowd->open_idle() < 1000 || crowd->open_slow() < 64)) {
        std::fprintf(stderr, "crowd short: %d idle, %d slow\n", crowd->open_idle(),
                     crowd->open_slow());
      }
      figures[i].push_back(r.requests_per_second);
      errors[i] += r.errors;
    }
  }
  std::printf("%-28s %11s %12s %8s %7s\n", "case", "connections", "requests/s", "of floor",
              "errors");
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const double rps = kestrum::bench::median_of(figures[i]);
    // The floor is the fixed body at the same number of connections (the quiet run for the
    // crowd case, so its line reads as the share of the quiet figure it keeps).
    double floor = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
      if (c.crowd && cases[k].name == "listing feed, quiet")
        floor = kestrum::bench::median_of(figures[k]);
      if (!c.crowd && cases[k].name == "fixed body" && cases[k].connections == c.connections) {
        floor = kestrum::bench::median_of(figures[k]);
      }
    }
    std::printf("%-28s %11d %12.0f %8.2f %7ld\n", c.name.c_str(), c.connections, rps,
                floor > 0 ? rps / floor : 0.0, errors[i]);
  }
  return 0;
}
