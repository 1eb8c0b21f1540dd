#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrum::server {

// What one client address may do per minute.
struct RequestLimits {
  int logins_per_minute = 20;
  int uploads_per_minute = 120;
  // Different user ids named in requests: the app names one; walking the small ids to
  // find accounts names many.
  int user_ids_per_minute = 30;
  // Addresses tracked at once; past it the quietest are forgotten.
  size_t max_addresses = 100000;
};

// The key an address is counted under: an IPv4 address as it is, an IPv6 address by its
// /64 network, which one subscriber usually holds whole.
std::string client_network(std::string_view address);

// Counts per client address in windows of one minute.
class RequestLimiter {
 public:
  enum class Kind { kLogin, kUpload };
  explicit RequestLimiter(RequestLimits limits) : limits_(limits) {}

  // 0 when the request may go ahead, else the seconds until the address may try again.
  int admit(std::string_view address, Kind kind, int64_t now_ms);
  // The same for a request that names `user_id`; naming an id seen this minute is free.
  int admit_user_id(std::string_view address, int64_t user_id, int64_t now_ms);

 private:
  struct Window {
    int64_t minute = -1;
    int logins = 0;
    int uploads = 0;
    std::set<int64_t> user_ids;
  };

  Window& window(std::string_view address, int64_t now_ms);
  static int seconds_left(int64_t now_ms);

  const RequestLimits limits_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace kestrum::server
