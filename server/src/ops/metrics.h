#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "db/database.h"

namespace kestrum::server {

// What the service counts beside the requests.
enum class ServerEvent {
  kUploadStored,
  kUploadRefused,
  kLogin,
  kLoginFailure,
  kLockout,
  kDatabaseError
};

// Counters for the operator, served in the Prometheus text format. Safe from any thread.
// Endpoints are labelled by a fixed list of names, so a client inventing paths cannot grow
// the series without bound.
class Metrics {
 public:
  explicit Metrics(std::set<std::string, std::less<>> endpoints);

  // One answered request: its path, status and how long it took.
  void record_request(std::string_view path, int status, double seconds);
  void count(ServerEvent event);

  // The database whose back end and pool the exposition reports.
  void set_database(std::shared_ptr<db::Database> database) { database_ = std::move(database); }

  // The whole exposition; `photos_on_disk` is read when scraped.
  std::string render(int64_t photos_on_disk, bool database_ok) const;

  // The label a path is counted under.
  std::string endpoint_label(std::string_view path) const;

 private:
  static constexpr std::array<double, 11> kBuckets = {0.001, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                      0.25,  0.5,   1,    2.5,   10};
  const std::set<std::string, std::less<>> endpoints_;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, uint64_t> requests_;
  std::array<uint64_t, kBuckets.size()> bucket_counts_{};
  uint64_t latency_count_ = 0;
  double latency_sum_ = 0;
  std::array<std::atomic<uint64_t>, 6> events_{};
  std::shared_ptr<db::Database> database_;
};

}  // namespace kestrum::server
