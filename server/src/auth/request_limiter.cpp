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
  if (std::memcmp(bytes, kMappedV4, sizeof kMappedV4) == 0) {
    inet_ntop(AF_INET, bytes + 12, out, sizeof out);
    return out;
  }
  std::memset(bytes + 8, 0, 8);
  inet_ntop(AF_INET6, bytes, out, sizeof out);
  return std::string(out) + "/64";
}

int RequestLimiter::seconds_left(int64_t now_ms) {
  const int64_t left_ms = kMinuteMs - now_ms % kMinuteMs;
  return static_cast<int>((left_ms + 999) / 1000);
}

RequestLimiter::Window& RequestLimiter::window(std::string_view address, int64_t now_ms) {
  const int64_t minute = now_ms / kMinuteMs;
  if (windows_.size() >= limits_.max_addresses) {
    // Windows of past minutes carry nothing; if a single minute fills the table, it
    // starts again rather than growing.
    std::erase_if(windows_, [minute](const auto& entry) { return entry.second.minute != minute; });
    if (windows_.size() >= limits_.max_addresses) windows_.clear();
  }
  Window& w = windows_[std::string(address)];
  if (w.minute != minute) w = Window{minute, 0, 0, {}};
  return w;
}

int RequestLimiter::admit(std::string_view address, Kind kind, int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Window& w = window(address, now_ms);
  int& used = kind == Kind::kLogin ? w.logins : w.uploads;
  const int limit = kind == Kind::kLogin ? limits_.logins_per_minute : limits_.uploads_per_minute;
  if (used >= limit) return seconds_left(now_ms);
  ++used;
  return 0;
}

int RequestLimiter::admit_user_id(std::string_view address, int64_t user_id, int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Window& w = window(address, now_ms);
  if (w.user_ids.count(user_id)) return 0;
  if (static_cast<int>(w.user_ids.size()) >= limits_.user_ids_per_minute) {
    return seconds_left(now_ms);
  }
  w.user_ids.insert(user_id);
  return 0;
}

}  // namespace kestrum::server
