// Requests per second against kestrum-server on 127.0.0.1. Each benchmark thread is one
// kept-alive client connection, so Threads(32) is 32 concurrent connections. "fixed body"
// is the bare HTTP layer answering the listing's bytes from memory: the floor under the
// listing figure. wrk (from
// scripts/packages.txt) against a running `kestrum-server --demo` gives matching figures:
//   wrk -t8 -c32 -d5s 'http://127.0.0.1:PORT/kestrum/list.php?idNum=3&barName=live&...'
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "auth/password.h"
#include "cli/data_folder.h"
#include "demo/demo_seed.h"
#include "http/http_server.h"
#include "util/civil_date.h"

namespace kestrum::server {
namespace {

struct Running {
  std::unique_ptr<HttpServer> http;
  std::thread thread;
  int port = 0;

  void start(std::unique_ptr<HttpServer> server) {
    http = std::move(server);
    port = http->bind("127.0.0.1", 0).value_or(0);
    thread = std::thread([this] { http->run(); });
  }
  ~Running() {
    if (http) http->stop();
    if (thread.joinable()) thread.join();
  }
};

// The demo in a temporary folder behind four servers.
struct Bench {
  std::string folder;
  DataFolder data;
  SystemWallClock clock;
  std::unique_ptr<LoginService> login;
  std::unique_ptr<Service> service;
  std::string listing, photo;
  Running tuned, fixed_tuned;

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
    tuned.start(std::make_unique<HttpServer>(*service, HttpTuning{}, nullptr));
    const std::string body = service
                                 ->handle(listing.substr(9, listing.find('?') - 9),
                                          Call{*FormFields::from_target(listing), "", ""})
                                 .body;
    fixed_tuned.start(HttpServer::fixed_body(body, HttpTuning{}));
  }
  ~Bench() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // The crew's live day with the most projects, and one of its gallery photos.
  void pick_targets() {
    const auto crew = demo_accounts(*data.store)[2].id;
    const std::string today = local_date(clock.now_ms()).key();
    size_t most = 0;
    for (const auto& m : data.store->masters_of(crew)) {
      for (const auto& d : data.store->days_of(crew, m.id, Period::kLive, today)) {
        const auto projects = data.store->projects_of(crew, m.id, d.id, Period::kLive, today);
        if (projects.size() <= most) continue;
        most = projects.size();
        listing = "/kestrum/list.php?idNum=" + std::to_string(crew) +
                  "&barName=live&idDate=" + std::to_string(d.id) +
                  "&idMaster=" + std::to_string(m.id) + "&1741953600000";
        for (const auto& p : projects) {
          const auto photos = data.store->photos(p.id, PhotoKind::kGallery);
          if (!photos.empty()) photo = "/kestrum/photos/" + photos[0].file;
        }
      }
    }
  }
};

Bench& bench() {
  static Bench instance;
  return instance;
}

void requests(benchmark::State& state, int port, const std::string& target) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as the app's curl does
  // The defaults queue connections beyond the backlog for seconds; count them, do not fail.
  client.set_read_timeout(60, 0);
  // Connect before the clock starts; reconnects inside the loop are part of the figure.
  if (!client.Get(target.c_str())) {
    state.SkipWithError("no connection");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    auto res = client.Get(target.c_str());
    if (!res || res->status != 200) {
      const std::string why =
          res ? "status " + std::to_string(res->status) : httplib::to_string(res.error());
      state.SkipWithError(why.c_str());
      break;
    }
    bytes += res->body.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void add(const char* name, Running Bench::*server, std::string Bench::*target) {
  for (int connections : {1, 32}) {
    benchmark::RegisterBenchmark(name,
                                 [server, target](benchmark::State& state) {
                                   Bench& b = bench();
                                   requests(state, (b.*server).port, b.*target);
                                 })
        ->Threads(connections)
        ->UseRealTime()
        ->MinTime(1.0);
  }
}

}  // namespace
}  // namespace kestrum::server

int main(int argc, char** argv) {
  using kestrum::server::Bench;
  kestrum::server::add("listing feed/tuned", &Bench::tuned, &Bench::listing);
  kestrum::server::add("fixed body/tuned", &Bench::fixed_tuned, &Bench::listing);
  kestrum::server::add("stored photo/tuned", &Bench::tuned, &Bench::photo);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
