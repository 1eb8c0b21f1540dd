#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "auth/login_service.h"
#include "cli/data_folder.h"
#include "http/service.h"
#include "photos/photo_files.h"
#include "store/sql_store.h"
#include "temp_dir.h"
#include "util/civil_date.h"

namespace kestrum::server::testing {

// A wall clock that moves only when told.
class FixedClock final : public WallClock {
 public:
  explicit FixedClock(int64_t ms) : ms_(ms) {}
  int64_t now_ms() const override { return ms_; }
  void set(int64_t ms) { ms_ = ms; }
  void advance(int64_t ms) { ms_ += ms; }

 private:
  int64_t ms_;
};

using TempFolder = test_support::TempDir;

// The lines the service logs on its own, from any thread.
class LoggedLines {
 public:
  LogLine sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The ids of the small world every service test starts from. Today is Friday
// 14 March 2025, noon local time.
struct WorldIds {
  int64_t moderator = 0, client = 0, crew = 0, crew2 = 0, outsider = 0;
  int64_t master = 0;        // "Spring Fair"
  int64_t other_master = 0;  // "Winter Expo", all past
  int64_t past_day = 0, mixed_day = 0, future_day = 0, winter_day = 0;
  int64_t past_project = 0;     // 10-11 March, the crew pair and both sign-ins
  int64_t ended_project = 0;    // 13 March, on the mixed day
  int64_t running_project = 0;  // 13-15 March, on the mixed day
  int64_t future_project = 0;   // 20 March
  int64_t winter_project = 0;   // January
};

inline constexpr const char* kCrewPassword = "CREW.PASS1";

// A store, photo folder and service in a temporary folder, seeded with the world above.
class TestWorld {
 public:
  // On SQLite in a temporary folder, or on PostgreSQL in a schema of its own when this is
  // a PostgreSQL run (or `backend` asks for it).
  enum class Backend { kDefault, kSqlite, kPostgres };
  explicit TestWorld(Backend backend = Backend::kDefault);
  CivilDate today() const { return CivilDate{2025, 3, 14}; }
  Reply call(const std::string& endpoint, const std::string& query, const std::string& body = "");
  // The same as it arrives over HTTP from the client address `client`.
  Reply call_from(const std::string& client, const std::string& endpoint, const std::string& query,
                  const std::string& body = "");
  // How many photos are kept: the files in the photo folder, the server's or not; with
  // PostgreSQL the photo rows.
  size_t photo_folder_size() const;
  // The world is on PostgreSQL (a run of tests/with_postgres) rather than SQLite.
  bool postgres() const { return data.postgres.has_value(); }

  TempFolder folder;
  FixedClock clock;
  LoggedLines logged;
  DataFolder data;
  std::unique_ptr<SqlStore>& store = data.store;
  std::unique_ptr<PhotoStore>& photos = data.photos;
  std::unique_ptr<LoginService> login;
  std::unique_ptr<Service> service;
  WorldIds ids;

 private:
  void seed();
};

// A small valid JPEG (a flat 16 x 16 square of `shade`).
std::string tiny_jpeg(unsigned char shade = 128);
// A progressive JPEG of `side` x `side` pixels: flat grey (small as a file, large to
// decode), or varied colour with the usual ten scans.
std::string progressive_jpeg(int side, bool colour = false);

// The fields of a key-value answer (empty when it is not one).
std::map<std::string, std::string> kv_fields(const std::string& body);
// The records of a feed: each record's fields by name, in document order.
using FeedRecord = std::map<std::string, std::string>;
std::vector<FeedRecord> feed_records(const std::string& body);
// One field of every record, in order.
std::vector<std::string> column(const std::vector<FeedRecord>& records, const std::string& field);

}  // namespace kestrum::server::testing
