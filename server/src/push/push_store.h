#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace kestrum::server::push {

// A device's credential as handed out once, at registration. Only a hash of the secret is kept.
struct DeviceCredential {
  int64_t device_id = 0;
  std::string push_user_id;
  std::string registration_id;
  std::string secret;
};

struct DeviceListing {
  int64_t id = 0;
  std::string push_user_id;
  std::string registration_id;
  std::map<std::string, std::string> tags;
  // The user whose pushes reach the device: its "Group" tag, backed by its latest login.
  std::optional<int64_t> routes_to;
  bool waiting = false;
  int64_t last_seen_ms = 0;
};

struct Delivery {
  int64_t id = 0;
  std::string message;
  std::string data_json;  // an object of named texts
};

enum class TagResult { kStored, kTooMany, kFailed };

// The gateway's tables in the server's database: devices, tags, the outbox and the
// per-device deliveries. Safe to use from several threads and processes at once.
class PushStore {
 public:
  explicit PushStore(std::shared_ptr<db::Database> database);
  // The tables of the SQLite file at `database_path`.
  explicit PushStore(const std::string& database_path);

  // The channel a queued push is announced on, for instances that LISTEN (PostgreSQL).
  static constexpr const char* kChannel = "kestrum_push";

  std::optional<DeviceCredential> create_device(int64_t now_ms);
  // The device of a credential, when the secret matches (compared in constant time).
  std::optional<int64_t> authenticate(std::string_view push_user_id, std::string_view secret);
  std::optional<DeviceCredential> device(int64_t device_id);

  TagResult set_tags(int64_t device_id, const std::map<std::string, std::string>& tags);
  bool touch(int64_t device_id, int64_t now_ms, bool waiting);
  // At start-up: no poll of an earlier run is waiting any more.
  bool clear_waiting();

  // Stores the push and fans it out to the devices that route to `user_id` now.
  // The outbox id and the number of deliveries made.
  struct Queued {
    int64_t outbox_id = 0;
    int64_t deliveries = 0;
  };
  std::optional<Queued> queue(int64_t user_id, const std::string& message,
                              const std::string& data_json, int64_t now_ms, int64_t ttl_ms);

  // Deliveries above `after` that have not run out, oldest first.
  std::vector<Delivery> deliveries(int64_t device_id, int64_t after, int64_t now_ms, size_t limit);
  // Everything up to `up_to` has arrived.
  bool acknowledge(int64_t device_id, int64_t up_to);

  // The newest outbox id (0 for none): one look at the end of the primary key.
  std::optional<int64_t> last_outbox_id();
  // Devices with deliveries from outbox rows in (after, up_to].
  std::vector<int64_t> devices_reached(int64_t outbox_after, int64_t outbox_up_to);
  // Drops deliveries and outbox rows whose time ran out.
  bool purge_expired(int64_t now_ms);

  std::vector<DeviceListing> devices();

 private:
  std::shared_ptr<db::Database> db_;
};

// "Bearer PUSH_USER_ID.SECRET": the credential of a gateway request, or nothing.
struct BearerCredential {
  std::string push_user_id;
  std::string secret;
};
std::optional<BearerCredential> parse_bearer(std::string_view authorization);

}  // namespace kestrum::server::push
