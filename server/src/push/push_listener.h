#pragma once
#include <atomic>
#include <thread>

#include "db/postgres.h"
#include "push/push_gateway.h"

namespace kestrum::server::push {

// With PostgreSQL: listens for the pushes other instances queue and wakes this instance's
// polls for them at once. The gateway's own look at the outbox stays as the fallback.
class PushListener {
 public:
  PushListener(PushGateway& gateway, db::PostgresTarget target);
  ~PushListener();
  PushListener(const PushListener&) = delete;
  PushListener& operator=(const PushListener&) = delete;

 private:
  void run();

  PushGateway& gateway_;
  db::PostgresListener listener_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kestrum::server::push
