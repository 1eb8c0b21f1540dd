/*
 * Decides whether a request may go ahead by counting it in the store under its address and the
 * current minute. Both admit calls prune first, then let the store compare the count with the
 * limit, and answer() turns that result into a wait. The address is counted exactly as passed in;
 * client_network() is not applied here.
 */
#include "auth/request_limiter.h"

#include <arpa/inet.h>

#include <cstring>

namespace kestrum::server {
namespace {

constexpr int64_t kMinuteMs = 60 * 1000;

}  // namespace

std::string client_network(std::string_view address) {
  if (address.find(':') == std::string_view::npos) return std::string(address);
  const std::string text(address);
  unsigned char bytes[16];
  if (inet_pton(AF_INET6, text.c_str(), bytes) != 1) return text;
  static constexpr unsigned char kMappedV4[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  char out[INET6_ADDRSTRLEN] = {};
  // An IPv4 client on an IPv6 socket shows up as ::ffff:a.b.c.d; it gets the key a.b.c.d, the same
  // as over plain IPv4.
  if (std::memcmp(bytes, kMappedV4, sizeof kMappedV4) == 0) {
    inet_ntop(AF_INET, bytes + 12, out, sizeof out);
    return out;
  }
  std::memset(bytes + 8, 0, 8);
  inet_ntop(AF_INET6, bytes, out, sizeof out);
  return std::string(out) + "/64";
}

int64_t RequestLimiter::minute_of(int64_t now_ms) {
  return now_ms / kMinuteMs;
}

std::optional<int> RequestLimiter::answer(std::optional<bool> counted, int64_t now_ms) {
  if (!counted) return std::nullopt;
  if (*counted) return 0;
  // Rounded up, so the result is at least 1 and cannot be mistaken for the 0 that admits: at
  // 61,500 ms, 58,500 ms are left and the answer is 59.
  const int64_t left_ms = kMinuteMs - now_ms % kMinuteMs;
  return static_cast<int>((left_ms + 999) / 1000);
}

void RequestLimiter::prune(int64_t now_ms) {
  const int64_t minute = minute_of(now_ms);
  int64_t pruned = pruned_minute_.load();
  // Once a minute per instance. The minute before stays, for an instance whose clock is
  // a little behind this one's.
  if (pruned >= minute || !pruned_minute_.compare_exchange_strong(pruned, minute)) return;
  store_.prune_request_counts(minute - 1);
}

std::optional<int> RequestLimiter::admit(const std::string& address, Kind kind, int64_t now_ms) {
  prune(now_ms);
  const int limit = kind == Kind::kLogin ? limits_.logins_per_minute : limits_.uploads_per_minute;
  return answer(store_.count_request(kind, address, minute_of(now_ms), limit), now_ms);
}

std::optional<int> RequestLimiter::admit_user_id(const std::string& address, int64_t user_id,
                                                 int64_t now_ms) {
  prune(now_ms);
  return answer(
      store_.count_user_id(address, minute_of(now_ms), user_id, limits_.user_ids_per_minute),
      now_ms);
}

}  // namespace kestrum::server
