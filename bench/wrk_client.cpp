/*
 * Measures an HTTP server's throughput by running the external wrk program through a shell and
 * reading figures out of its printed report. A Running binds its server first and then serves on a
 * second thread, so its port is ready to hand to wrk() as soon as start() returns. wrk_together()
 * makes several such runs in parallel and adds up their results, while demo_targets() picks the
 * request paths from the store.
 */
#include "wrk_client.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "demo/demo_seed.h"
#include "util/civil_date.h"

namespace kestrum::server {
namespace {

// A missing label counts as 0, since wrk leaves out error lines when there is nothing to report.
// With "read 12, write 0" and the label "read ", atol starts at "12" and stops at the comma.
long number_after(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  return at == std::string::npos ? 0 : std::atol(text.c_str() + at + label.size());
}

}  // namespace

void Running::start(std::unique_ptr<HttpServer> server) {
  // The thread captures `this`, so a started Running must stay at the same address until it is
  // destroyed.
  http = std::move(server);
  port = http->bind("127.0.0.1", 0).value_or(0);
  thread = std::thread([this] { http->run(); });
}

Running::~Running() {
  // Stop comes before join, which would otherwise wait on a server still running; destroying a
  // joinable std::thread would end the program.
  if (http) http->stop();
  if (thread.joinable()) thread.join();
}

WrkResult wrk(int port, const std::string& target, int connections, int seconds, bool refused) {
  // wrk rejects more threads than connections: 2 connections get 2 threads, 100 get 4.
  const int threads = std::min(connections, 4);
  const std::string command = "wrk -t" + std::to_string(threads) + " -c" +
                              std::to_string(connections) + " -d" + std::to_string(seconds) +
                              "s 'http://127.0.0.1:" + std::to_string(port) + target + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  WrkResult result;
  const size_t at = out.find("Requests/sec:");
  if (at != std::string::npos) result.requests_per_second = std::atof(out.c_str() + at + 13);
  // With `refused` set, error statuses are the expected answer and stay uncounted; socket errors
  // still count.
  if (!refused) result.errors = number_after(out, "Non-2xx or 3xx responses:");
  const size_t socket_errors = out.find("Socket errors:");
  if (socket_errors != std::string::npos) {
    const std::string line =
        out.substr(socket_errors, out.find('\n', socket_errors) - socket_errors);
    for (const char* kind : {"connect ", "read ", "write ", "timeout "}) {
      result.errors += number_after(line, kind);
    }
  }
  if (at == std::string::npos) std::fprintf(stderr, "wrk said:\n%s\n", out.c_str());
  return result;
}

WrkResult wrk_together(const std::vector<int>& ports, const std::string& target, int connections,
                       int seconds) {
  std::vector<std::future<WrkResult>> runs;
  for (const int port : ports) {
    // The async policy starts each run at once; a deferred one would wait for get() and the runs
    // would follow one another.
    runs.push_back(
        std::async(std::launch::async, [=] { return wrk(port, target, connections, seconds); }));
  }
  WrkResult total;
  for (auto& run : runs) {
    const WrkResult r = run.get();
    total.requests_per_second += r.requests_per_second;
    total.errors += r.errors;
  }
  return total;
}

DemoTargets demo_targets(Store& store, const WallClock& clock) {
  DemoTargets targets;
  const auto crew = demo_accounts(store)[2].id;
  const std::string today = local_date(clock.now_ms()).key();
  size_t most = 0;
  for (const auto& m : store.masters_of(crew)) {
    for (const auto& d : store.days_of(crew, m.id, Period::kLive, today)) {
      const auto projects = store.projects_of(crew, m.id, d.id, Period::kLive, today);
      // Starting from 0, this skips empty days, and on a tie the earlier day stays.
      if (projects.size() <= most) continue;
      most = projects.size();
      targets.listing = "/kestrum/list.php?idNum=" + std::to_string(crew) +
                        "&barName=live&idDate=" + std::to_string(d.id) +
                        "&idMaster=" + std::to_string(m.id) + "&1741953600000";
      for (const auto& p : projects) {
        const auto photos = store.photos(p.id, PhotoKind::kGallery);
        if (!photos.empty()) targets.photo = "/kestrum/photos/" + photos[0].file;
      }
    }
  }
  return targets;
}

}  // namespace kestrum::server
