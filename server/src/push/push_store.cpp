/*
 * Keeps devices, their tags, queued pushes and the deliveries of each push in SQL tables. Queuing
 * writes one outbox row and a delivery row for each device it routes to, in one transaction; polls
 * read the deliveries and delete them by acknowledging, and the purge removes what expired. Device
 * secrets are stored as hashes and leave in plain form only when a device is created. Failures
 * come back as nothing, false or an empty list, so an empty list can also mean that the database
 * was out of reach.
 */
#include "push/push_store.h"

#include <sodium.h>

#include "db/postgres.h"
#include "db/sqlite.h"
#include "push/push_limits.h"

namespace kestrum::server::push {
namespace {

std::string hex(const unsigned char* bytes, size_t size) {
  // sodium_bin2hex also writes a terminating zero: 16 bytes need room for 33 characters, and
  // pop_back leaves the 32 digits.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

std::string random_hex(size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  randombytes_buf(buffer.data(), buffer.size());
  return hex(buffer.data(), buffer.size());
}

// A random id in the usual 8-4-4-4-12 spelling.
std::string random_id() {
  // 16 bytes give 32 digits, cut into 8, 4, 4, 4 and the remaining 12; with the dashes the id has
  // 36 characters.
  const std::string h = random_hex(16);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
         "-" + h.substr(20);
}

// Secrets are 256 random bits, so a fast keyed-less hash is as good as a password hash here.
std::string secret_hash(std::string_view secret) {
  // The digest size is part of the stored format: 32 bytes become 64 digits, and a different size
  // would make the existing hashes fail to match.
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()),
                     secret.size(), nullptr, 0);
  return hex(digest, sizeof digest);
}

// Accepts what random_id() and random_hex() produce: lowercase hex digits and dashes. The limit of
// 64 just fits a 32-byte secret, and uppercase digits are refused.
bool plain_id_text(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (const char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<BearerCredential> parse_bearer(std::string_view authorization) {
  constexpr std::string_view kScheme = "Bearer ";
  // substr stops at the end of the text, so a header shorter than the scheme compares unequal and
  // does not throw.
  if (authorization.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  const std::string_view token = authorization.substr(kScheme.size());
  // The first dot splits the id from the secret. A second one ends up in the secret, where
  // plain_id_text refuses it, so ab.cd.ef is no credential.
  const size_t dot = token.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  BearerCredential credential{std::string(token.substr(0, dot)),
                              std::string(token.substr(dot + 1))};
  if (!plain_id_text(credential.push_user_id) || !plain_id_text(credential.secret)) {
    return std::nullopt;
  }
  return credential;
}

PushStore::PushStore(std::shared_ptr<db::Database> database) : db_(std::move(database)) {}

PushStore::PushStore(const std::string& database_path)
    : PushStore(db::sqlite_database(database_path)) {}

std::optional<DeviceCredential> PushStore::create_device(int64_t now_ms) {
  auto c = db_->acquire();
  if (!c) return std::nullopt;
  // The device id is 0 until the insert returns the row's own. The caller gets the only plain copy
  // of the secret; the row holds its hash.
  DeviceCredential credential{0, random_id(), random_id(), random_hex(32)};
  db::Statement st(*c,
                   "INSERT INTO push_devices (push_user_id, registration_id, secret_hash, "
                   "created_ms, last_seen_ms) VALUES (?, ?, ?, ?, ?) RETURNING id");
  st.bind(1, credential.push_user_id)
      .bind(2, credential.registration_id)
      .bind(3, secret_hash(credential.secret))
      .bind(4, now_ms)
      .bind(5, now_ms);
  if (!st.next_row()) return std::nullopt;
  credential.device_id = st.integer(0);
  return credential;
}

std::optional<int64_t> PushStore::authenticate(std::string_view push_user_id,
                                               std::string_view secret) {
  auto c = db_->acquire();
  if (!c) return std::nullopt;
  db::Statement st(*c, "SELECT id, secret_hash FROM push_devices WHERE push_user_id = ?");
  st.bind(1, push_user_id);
  if (!st.next_row()) return std::nullopt;
  const std::string stored = st.text(1);
  const std::string offered = secret_hash(secret);
  // sodium_memcmp takes the same time wherever the bytes differ, but it reads one length from both
  // sides, so the sizes must be equal first.
  if (stored.size() != offered.size() ||
      sodium_memcmp(stored.data(), offered.data(), stored.size()) != 0) {
    return std::nullopt;
  }
  return st.integer(0);
}

std::optional<DeviceCredential> PushStore::device(int64_t device_id) {
  auto c = db_->acquire();
  if (!c) return std::nullopt;
  db::Statement st(*c, "SELECT push_user_id, registration_id FROM push_devices WHERE id = ?");
  st.bind(1, device_id);
  if (!st.next_row()) return std::nullopt;
  // The secret is left empty because the table has only its hash.
  return DeviceCredential{device_id, st.text(0), st.text(1), std::string()};
}

TagResult PushStore::set_tags(int64_t device_id, const std::map<std::string, std::string>& tags) {
  TagResult result = TagResult::kFailed;
  const bool stored = db_->transact([&](db::Connection& c) {
    // Set again so that the result describes this run of the body alone, should it be run more
    // than once.
    result = TagResult::kFailed;
    for (const auto& [name, value] : tags) {
      // Existing names are overwritten and new ones added; stored tags that the request does not
      // name stay as they are.
      db::Statement st(c,
                       "INSERT INTO push_tags (device_id, name, value) VALUES (?, ?, ?) "
                       "ON CONFLICT (device_id, name) DO UPDATE SET value = excluded.value");
      if (!st.bind(1, device_id).bind(2, name).bind(3, value).run()) return false;
    }
    // Counted after the writes because an overwrite adds no row: with 32 tags stored, changing one
    // still gives 32, while one new name gives 33 and undoes them all.
    db::Statement st(c, "SELECT count(*) FROM push_tags WHERE device_id = ?");
    st.bind(1, device_id);
    if (!st.next_row()) return false;
    // Rolled back: the device keeps the tags it had.
    if (static_cast<size_t>(st.integer(0)) > kMaxTagsPerDevice) {
      result = TagResult::kTooMany;
      return false;
    }
    return true;
  });
  // When the body succeeds but the transaction does not, result is still kFailed.
  return stored ? TagResult::kStored : result;
}

bool PushStore::touch(int64_t device_id, int64_t now_ms, bool waiting) {
  auto c = db_->acquire();
  if (!c) return false;
  // Every call writes the waiting flag too, so the caller has to pass the state that holds now,
  // even when only the time matters.
  db::Statement st(*c, "UPDATE push_devices SET last_seen_ms = ?, waiting = ? WHERE id = ?");
  return st.bind(1, now_ms).bind(2, waiting ? 1 : 0).bind(3, device_id).run();
}

bool PushStore::clear_waiting() {
  auto c = db_->acquire();
  return c && c->exec("UPDATE push_devices SET waiting = 0 WHERE waiting != 0");
}

std::optional<PushStore::Queued> PushStore::queue(int64_t user_id, const std::string& message,
                                                  const std::string& data_json, int64_t now_ms,
                                                  int64_t ttl_ms) {
  Queued queued;
  // The outbox row and its deliveries share one expiry time, so they lapse together.
  const int64_t expires = now_ms + ttl_ms;
  const bool done = db_->transact([&](db::Connection& c) {
    {
      // The block ends this statement before the next one starts on the same connection.
      db::Statement st(c,
                       "INSERT INTO push_outbox (user_id, message, data, created_ms, expires_ms) "
                       "VALUES (?, ?, ?, ?, ?) RETURNING id");
      st.bind(1, user_id).bind(2, message).bind(3, data_json).bind(4, now_ms).bind(5, expires);
      if (!st.next_row()) return false;
      queued.outbox_id = st.integer(0);
    }
    {
      // A device's "Group" tag alone is only what the device says; it routes when the
      // device's latest successful login was this user's.
      db::Statement st(c,
                       "INSERT INTO push_deliveries (device_id, outbox_id, expires_ms) "
                       "SELECT d.id, CAST(? AS BIGINT), CAST(? AS BIGINT) FROM push_devices d "
                       "JOIN push_tags t ON t.device_id = d.id AND t.name = 'Group' AND "
                       "t.value = ? WHERE (SELECT l.user_id FROM push_logins l WHERE "
                       "l.push_user_id = d.push_user_id ORDER BY l.seq DESC LIMIT 1) = ?");
      // The user id is bound twice, as text against the tag's value and as a number against the
      // login. For user 42, a device needs the tag "42" and a latest login by 42.
      st.bind(1, queued.outbox_id).bind(2, expires).bind(3, std::to_string(user_id));
      if (!st.bind(4, user_id).run()) return false;
      // Zero is a success: the push is stored but reaches no device, and one that qualifies later
      // does not get it.
      queued.deliveries = st.changes();
    }
    // Instances on the same PostgreSQL database wake their polls when this commits; on
    // SQLite they find it in the outbox on their next look.
    return c.dialect() != db::Dialect::kPostgres ||
           db::notify(c, kChannel, std::to_string(queued.outbox_id));
  });
  // On PostgreSQL a failed notify ends here as well, and the push is undone with it.
  if (!done) return std::nullopt;
  return queued;
}

std::vector<Delivery> PushStore::deliveries(int64_t device_id, int64_t after, int64_t now_ms,
                                            size_t limit) {
  std::vector<Delivery> out;
  auto c = db_->acquire();
  if (!c) return out;
  // Ordered by id so that the device can send the last one back as its next "after", and so that
  // the limit cuts off the newest rows. A row expiring exactly now is left out, matching the <= of
  // the purge.
  db::Statement st(*c,
                   "SELECT d.id, o.message, o.data FROM push_deliveries d "
                   "JOIN push_outbox o ON o.id = d.outbox_id "
                   "WHERE d.device_id = ? AND d.id > ? AND d.expires_ms > ? ORDER BY d.id LIMIT ?");
  st.bind(1, device_id).bind(2, after).bind(3, now_ms).bind(4, static_cast<int64_t>(limit));
  while (st.next_row()) out.push_back({st.integer(0), st.text(1), st.text(2)});
  return out;
}

bool PushStore::acknowledge(int64_t device_id, int64_t up_to) {
  // Zero is what a poll without "after" sends; there is nothing to confirm, so the database is not
  // asked.
  if (up_to <= 0) return true;
  auto c = db_->acquire();
  if (!c) return false;
  // Delivery ids are shared among devices, so the device has to be part of the condition:
  // confirming 9 removes this device's 7 and 9 but leaves another's 8.
  db::Statement st(*c, "DELETE FROM push_deliveries WHERE device_id = ? AND id <= ?");
  return st.bind(1, device_id).bind(2, up_to).run();
}

std::optional<int64_t> PushStore::last_outbox_id() {
  auto c = db_->acquire();
  if (!c) return std::nullopt;
  // An empty outbox gives 0 through coalesce, which leaves the empty result to mean that the read
  // failed.
  db::Statement st(*c, "SELECT coalesce(max(id), 0) FROM push_outbox");
  if (!st.next_row()) return std::nullopt;
  return st.integer(0);
}

std::vector<int64_t> PushStore::devices_reached(int64_t outbox_after, int64_t outbox_up_to) {
  std::vector<int64_t> out;
  auto c = db_->acquire();
  if (!c) return out;
  // Several pushes in the range can reach one device, which is listed once. Expiry is not checked
  // here; deliveries() leaves expired rows out.
  db::Statement st(*c,
                   "SELECT DISTINCT device_id FROM push_deliveries "
                   "WHERE outbox_id > ? AND outbox_id <= ?");
  st.bind(1, outbox_after).bind(2, outbox_up_to);
  while (st.next_row()) out.push_back(st.integer(0));
  return out;
}

bool PushStore::purge_expired(int64_t now_ms) {
  return db_->transact([&](db::Connection& c) {
    {
      // Deliveries go first because an outbox row is kept as long as a delivery refers to it; in
      // the other order, rows freed here would stay until the next purge.
      db::Statement st(c, "DELETE FROM push_deliveries WHERE expires_ms <= ?");
      if (!st.bind(1, now_ms).run()) return false;
    }
    // The newest outbox row stays, so the outbox's last id never goes back.
    db::Statement st(c,
                     "DELETE FROM push_outbox WHERE expires_ms <= ? AND id < "
                     "(SELECT max(id) FROM push_outbox) AND id NOT IN "
                     "(SELECT outbox_id FROM push_deliveries)");
    return st.bind(1, now_ms).run();
  });
}

std::vector<DeviceListing> PushStore::devices() {
  std::vector<DeviceListing> out;
  auto c = db_->acquire();
  if (!c) return out;
  {
    // The block finishes this query before the tag queries below use the same connection.
    db::Statement st(*c,
                     "SELECT d.id, d.push_user_id, d.registration_id, d.waiting, d.last_seen_ms, "
                     "(SELECT l.user_id FROM push_logins l WHERE l.push_user_id = d.push_user_id "
                     "ORDER BY l.seq DESC LIMIT 1) FROM push_devices d ORDER BY d.id");
    while (st.next_row()) {
      DeviceListing device;
      device.id = st.integer(0);
      device.push_user_id = st.text(1);
      device.registration_id = st.text(2);
      device.waiting = st.integer(3) != 0;
      device.last_seen_ms = st.integer(4);
      // For now this is just the user of the latest login, and stays unset for a device without
      // one; the loop below decides whether it counts.
      if (!st.is_null(5)) device.routes_to = st.integer(5);
      out.push_back(std::move(device));
    }
  }
  for (auto& device : out) {
    db::Statement st(*c, "SELECT name, value FROM push_tags WHERE device_id = ? ORDER BY name");
    st.bind(1, device.id);
    while (st.next_row()) device.tags.emplace(st.text(0), st.text(1));
    // The same rule as in queue(), and the two must stay in step: a latest login by 42 with the
    // tag "42" routes to 42, while the tag "7" or no tag clears it.
    const auto group = device.tags.find("Group");
    const bool backed = device.routes_to && group != device.tags.end() &&
                        group->second == std::to_string(*device.routes_to);
    if (!backed) device.routes_to.reset();
  }
  return out;
}

}  // namespace kestrum::server::push
