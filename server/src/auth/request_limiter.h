#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/store.h"

namespace kestrum::server {

// What one client address may do per minute.
struct RequestLimits {
  int logins_per_minute = 20;
  int uploads_per_minute = 120;
  // Different user ids named in requests: the app names one; walking the small ids to
  // find accounts names many.
  int user_ids_per_minute = 30;
};

// The key an address is counted under: an IPv4 address as it is, an IPv6 address by its
// /64 network, which one subscriber usually holds whole.
std::string client_network(std::string_view address);

// Counts per client address in windows of one minute, in the store, so that every
// instance on one database spends the same budget.
class RequestLimiter {
 public:
  using Kind = RequestKind;
  RequestLimiter(Store& store, RequestLimits limits) : store_(store), limits_(limits) {}

  // 0 when the request may go ahead, else the seconds until the address may try again;
  // nothing when the counts cannot be read or written.
  std::optional<int> admit(const std::string& address, Kind kind, int64_t now_ms);
  // The same for a request that names `user_id`; naming an id seen this minute is free.
  std::optional<int> admit_user_id(const std::string& address, int64_t user_id, int64_t now_ms);

 private:
  static int64_t minute_of(int64_t now_ms);
  static std::optional<int> answer(std::optional<bool> counted, int64_t now_ms);
  void prune(int64_t now_ms);

  Store& store_;
  const RequestLimits limits_;
  // The last minute this instance dropped older counts at.
  std::atomic<int64_t> pruned_minute_{-1};
};

}  // namespace kestrum::server
