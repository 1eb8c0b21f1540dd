/*
 * One thread waits for notifications on the store's channel and passes the outbox ids in them to
 * the gateway, until the destructor sets stopping_ and joins it.
 */
#include "push/push_listener.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "push/push_store.h"

namespace kestrum::server::push {

PushListener::PushListener(PushGateway& gateway, db::PostgresTarget target)
    : gateway_(gateway),
      listener_(std::move(target), PushStore::kChannel),
      thread_([this] { run(); }) {}

PushListener::~PushListener() {
  stopping_ = true;
  thread_.join();
}

void PushListener::run() {
  // Short waits, so that stopping is never held up for long.
  constexpr std::chrono::milliseconds kWait(200);
  while (!stopping_) {
    std::vector<std::string> payloads;
    if (!listener_.wait(kWait, &payloads)) continue;
    if (payloads.empty()) {
      gateway_.look_again();
      continue;
    }
    std::vector<int64_t> ids;
    for (const auto& payload : payloads) {
      char* end = nullptr;
      const long long id = std::strtoll(payload.c_str(), &end, 10);
      // The whole text must be a number: 12x is dropped for its tail, and an empty payload because
      // it parses as 0.
      if (end && *end == '\0' && id > 0) ids.push_back(id);
    }
    gateway_.outbox_announced(ids);
  }
}

}  // namespace kestrum::server::push
