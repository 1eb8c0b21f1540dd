#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/http_server.h"
#include "push/push_store.h"
#include "util/log_line.h"
#include "util/wall_clock.h"
#include "util/worker_pool.h"

namespace kestrum::server::push {

struct GatewayOptions {
  std::string app_id;
  int wait_seconds = 25;
  int ttl_hours = 24;
  size_t max_waiting = 10000;
  // How often the outbox is looked at for pushes queued by another process.
  int outbox_check_ms = 250;
  // Threads for the database work of requests (a waiting poll holds none).
  size_t workers = 4;
};

inline constexpr std::string_view kGatewayPrefix = "/push/v1/";

// The push gateway under "/push/v1/": registration, tags, and long polls for deliveries.
// A waiting poll is a suspended exchange, answered by the watcher thread when a delivery
// for its device arrives or its wait ends.
class PushGateway {
 public:
  PushGateway(PushStore& store, const WallClock& clock, GatewayOptions options, LogLine log);
  ~PushGateway();
  PushGateway(const PushGateway&) = delete;
  PushGateway& operator=(const PushGateway&) = delete;

  // Any thread, without blocking it: the work runs on the gateway's own threads. The
  // exchange's path starts with kGatewayPrefix.
  void handle(const std::shared_ptr<Exchange>& exchange);
  // Answers every waiting poll and refuses new ones; call before the HTTP layer stops.
  void stop();
  // Queues a push in-process and wakes the polls it reaches at once.
  std::optional<PushStore::Queued> queue(int64_t user_id, const std::string& message,
                                         const std::string& data_json);

  size_t waiting() const;

  // Another instance queued the pushes with these outbox ids: their polls here answer now.
  void outbox_announced(const std::vector<int64_t>& outbox_ids);
  // Announcements may have been missed (the listener reconnected): every poll looks again.
  void look_again();

 private:
  struct Waiter {
    std::shared_ptr<Exchange> exchange;
    int64_t after = 0;
    std::chrono::steady_clock::time_point deadline;
  };

  void serve(const std::shared_ptr<Exchange>& exchange);
  Reply register_device(const HttpRequest& request);
  Reply set_tags(const HttpRequest& request);
  void poll(const std::shared_ptr<Exchange>& exchange);
  std::optional<int64_t> authenticate(const HttpRequest& request);
  // The answer for the device's deliveries above `after`; nothing when there are none.
  std::optional<Reply> deliveries_reply(int64_t device, int64_t after);
  void end_wait(int64_t device, Reply reply);
  void watch();
  void wake_devices(int64_t outbox_after, int64_t outbox_up_to);

  PushStore& store_;
  const WallClock& clock_;
  const GatewayOptions options_;
  LogLine log_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool nudged_ = false;
  int64_t outbox_seen_ = 0;
  std::map<int64_t, Waiter> waiters_;
  std::thread watcher_;
  // Last: it finishes the requests it runs before anything they use goes.
  std::unique_ptr<WorkerPool> workers_;
};

}  // namespace kestrum::server::push
