#pragma once
// Driving kestrum-server's HTTP layer with wrk (from scripts/packages.txt), shared by the
// server benchmarks: a server on its own thread, a run of wrk against it, the demo's
// listing and photo targets.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/http_server.h"
#include "store/store.h"
#include "util/wall_clock.h"

namespace kestrum::server {

// An HTTP server on a free port of 127.0.0.1, run on a thread of its own until destroyed.
struct Running {
  std::unique_ptr<HttpServer> http;
  std::thread thread;
  int port = 0;

  void start(std::unique_ptr<HttpServer> server);
  ~Running();
};

struct WrkResult {
  double requests_per_second = 0;
  long errors = 0;  // socket errors, time-outs and answers other than 2xx/3xx
};

// wrk for `seconds` with `connections` kept-alive connections against one target.
WrkResult wrk(int port, const std::string& target, int connections, int seconds,
              bool refused = false);
// Several wrk runs at once (one per port, `connections` each): the sum of what they did.
WrkResult wrk_together(const std::vector<int>& ports, const std::string& target, int connections,
                       int seconds);

// The crew's live day with the most projects in the demo, and one of its gallery photos.
struct DemoTargets {
  std::string listing;
  std::string photo;
};
DemoTargets demo_targets(Store& store, const WallClock& clock);

}  // namespace kestrum::server
