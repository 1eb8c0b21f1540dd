// Push latency over loopback: from queuing a push at the gateway to the app's handler,
// beside a bare request and answer on the same server, timed in turns; and the CPU the
// process spends while the client's poll waits.
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "http/http_server.h"
#include "platform/clock.h"
#include "platform/loop.h"
#include "platform/push/gateway_push_client.h"
#include "push/push_gateway.h"
#include "store/sql_store.h"

namespace {

using namespace kestrum;
using Steady = std::chrono::steady_clock;

class Wall final : public server::WallClock {
 public:
  int64_t now_ms() const override { return SystemClock().wall_ms(); }
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/kestrum-push-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  std::string error;
  auto users = server::SqlStore::open(folder + "/kestrum.db", &error);
  server::push::PushStore store(folder + "/kestrum.db");
  Wall wall;
  server::push::GatewayOptions options;
  options.app_id = "bench";
  server::push::PushGateway gateway(store, wall, options, nullptr);
  server::HttpServer http(
      [&](const std::shared_ptr<server::Exchange>& exchange) { gateway.handle(exchange); },
      server::HttpTuning{}, nullptr);
  const int port = http.bind("127.0.0.1", 0).value_or(0);
  std::thread serving([&] { http.run(); });
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  crypto_ready();
  const MasterKey key = MasterKey::generate();
  SystemClock clock;
  Loop loop(clock);
  GatewayPushOptions client_options;
  client_options.base_url = base;
  client_options.credential_file = folder + "/push.credential";
  client_options.key = &key;
  client_options.log = [](const std::string&) {};
  std::string push_user;
  int received = 0;
  {
    GatewayPushClient client(loop, client_options);
    client.set_settings(PushSettings{});
    client.init("bench");
    client.add_notification_handler(ListenerKey{&received, nullptr},
                                    [&](const PushNotification&) { ++received; });
    client.request_ids([&](const std::string& user, const std::string&) { push_user = user; });
    auto run_until = [&](const std::function<bool()>& done) {
      const auto deadline = Steady::now() + std::chrono::seconds(10);
      while (!done() && Steady::now() < deadline) {
        loop.run_due();
        if (!done()) loop.wait_for_post(1);
      }
    };
    run_until([&] { return !push_user.empty(); });
    const int64_t user = users->add_user({"B@X", "", "Bench", 3}).value_or(0);
    users->record_login(user, push_user);
    client.set_tag("Group", std::to_string(user));
    run_until([&] { return client.outstanding() == 0 && gateway.waiting() == 1; });

    CURL* bare = curl_easy_init();
    const std::string bare_url = base + "/push/v1/none";
    curl_easy_setopt(bare, CURLOPT_URL, bare_url.c_str());
    curl_easy_setopt(
        bare, CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });

    std::vector<double> push_ms, bare_ms;
    for (int round = 0; round < 10; ++round) {
      for (int i = 0; i < 20; ++i) {
        run_until([&] { return gateway.waiting() == 1; });
        const int before = received;
        const auto start = Steady::now();
        gateway.queue(user, "bench", R"({"foo":"bar"})");
        run_until([&] { return received > before; });
        push_ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
      }
      for (int i = 0; i < 20; ++i) {
        const auto start = Steady::now();
        curl_easy_perform(bare);
        bare_ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
      }
    }
    curl_easy_cleanup(bare);
    std::printf("push, queue to handler: median %.2f ms, p99 %.2f ms (%zu pushes)\n",
                percentile(push_ms, 0.5), percentile(push_ms, 0.99), push_ms.size());
    std::printf("bare request and answer: median %.2f ms, p99 %.2f ms (%zu requests)\n",
                percentile(bare_ms, 0.5), percentile(bare_ms, 0.99), bare_ms.size());

    run_until([&] { return gateway.waiting() == 1; });
    const double cpu_before = cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::printf("idle, poll waiting: %.1f ms CPU in 3 s (client and in-process gateway)\n",
                (cpu_seconds() - cpu_before) * 1000);
  }

  // 200 devices with a poll waiting each, held open for 20 s: what the server spends.
  constexpr int kDevices = 200;
  CURLM* multi = curl_multi_init();
  std::vector<CURL*> polls;
  std::vector<curl_slist*> headers;
  for (int i = 0; i < kDevices; ++i) {
    const auto device = store.create_device(wall.now_ms());
    if (!device) continue;
    const std::string authorization =
        "Authorization: Bearer " + device->push_user_id + "." + device->secret;
    headers.push_back(curl_slist_append(nullptr, authorization.c_str()));
    CURL* e = curl_easy_init();
    const std::string url = base + "/push/v1/poll?after=0";
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.back());
    curl_easy_setopt(
        e, CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });
    curl_multi_add_handle(multi, e);
    polls.push_back(e);
  }
  int running = 0;
  const auto settle_until = Steady::now() + std::chrono::seconds(5);
  while (gateway.waiting() < polls.size() && Steady::now() < settle_until) {
    curl_multi_perform(multi, &running);
    curl_multi_poll(multi, nullptr, 0, 10, nullptr);
  }
  const double cpu_start = cpu_seconds();
  const auto hold_until = Steady::now() + std::chrono::seconds(20);
  while (Steady::now() < hold_until) {
    curl_multi_perform(multi, &running);
    curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "%zu polls waiting for 20 s: %.1f ms CPU (server and the polling client), peak RSS %ld MB\n",
      gateway.waiting(), (cpu_seconds() - cpu_start) * 1000, usage.ru_maxrss / 1024);
  for (CURL* e : polls) {
    curl_multi_remove_handle(multi, e);
    curl_easy_cleanup(e);
  }
  for (curl_slist* h : headers) curl_slist_free_all(h);
  curl_multi_cleanup(multi);
  http.stop();
  serving.join();
  std::filesystem::remove_all(folder);
  return 0;
}
