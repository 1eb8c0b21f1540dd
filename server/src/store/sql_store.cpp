/*
 * Opens the SQL store and covers its settings, health checks and login-failure counts. Both ways
 * of opening end in one function, which migrates the schema on a fresh connection before the store
 * is handed out, so the other methods can rely on the tables being there. Simple reads go through
 * the header's `rows` and `first_row` helpers, single writes take a pooled connection, and a
 * change to several failure counts runs in one transaction.
 */
#include "store/sql_store.h"

#include <cctype>

#include "db/sqlite.h"
#include "store/schema.h"

namespace kestrum::server {
namespace {

const char* scope_text(FailureScope scope) {
  return scope == FailureScope::kPair ? "pair" : "email";
}

}  // namespace

std::string email_key(const std::string& email) {
  std::string key = email;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::unique_ptr<SqlStore> SqlStore::open(const std::string& path, std::string* error) {
  // The first connection makes the file; the pool's own never do.
  if (!db::open_sqlite(path, error, /*create=*/true)) return nullptr;
  return open(db::sqlite_database(path), error);
}

std::unique_ptr<SqlStore> SqlStore::open(std::shared_ptr<db::Database> database,
                                         std::string* error) {
  std::unique_ptr<SqlStore> store(new SqlStore(std::move(database)));
  // The store is returned only once this connection has the schema up to date; on failure the
  // caller gets null.
  auto connection = store->db_->open_fresh(error);
  if (!connection) return nullptr;
  if (!bring_schema_up_to_date(*connection, error)) return nullptr;
  return store;
}

// Nothing comes back both for a key that is not set and for a database that cannot be reached.
std::optional<std::string> SqlStore::setting(const std::string& key) {
  return first_row(
      "SELECT value FROM settings WHERE key = ?", [&](db::Statement& st) { st.bind(1, key); },
      [](const db::Statement& st) { return st.text(0); });
}

bool SqlStore::set_setting(const std::string& key, const std::string& value) {
  auto c = db_->acquire();
  if (!c) return false;
  db::Statement st(*c,
                   "INSERT INTO settings (key, value) VALUES (?, ?) "
                   "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  return st.bind(1, key).bind(2, value).run();
}

// Users and masters are added up, so one row in either makes this false. An unreachable database
// also gives false, so true means the count was really read.
bool SqlStore::empty() {
  auto c = db_->acquire();
  if (!c) return false;
  db::Statement st(*c, "SELECT (SELECT COUNT(*) FROM users) + (SELECT COUNT(*) FROM masters)");
  return st.next_row() && st.integer(0) == 0;
}

bool SqlStore::healthy() {
  std::string error;
  const auto c = db_->open_fresh(&error);
  if (!c) return false;
  // COUNT gives one row even for an empty table, so getting no row means the query itself failed.
  db::Statement st(*c, "SELECT COUNT(*) FROM users");
  return st.next_row();
}

// Reads the counts of all `keys`, lets `change` edit them in place and writes them back in the
// same transaction. `counts[i]` belongs to `keys[i]`, so `change` must keep the vector's size and
// order.
bool SqlStore::change_login_failures(
    const std::vector<FailureKey>& keys,
    const std::function<void(std::vector<FailureCount>&)>& change) {
  return db_->transact([&](db::Connection& c) {
    std::vector<FailureCount> counts(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      db::Statement st(c, "SELECT count, last_ms FROM login_throttle WHERE scope = ? AND key = ?");
      st.bind(1, scope_text(keys[i].scope)).bind(2, keys[i].key);
      // A missing row leaves the initial count in place; a read that stopped for another reason
      // than running out of rows ends the change.
      if (st.next_row()) {
        counts[i] = {static_cast<int>(st.integer(0)), st.integer(1)};
      } else if (!st.exhausted()) {
        return false;
      }
    }
    change(counts);
    for (size_t i = 0; i < keys.size(); ++i) {
      // A count of zero or less is stored as no row at all.
      if (counts[i].count <= 0) {
        db::Statement st(c, "DELETE FROM login_throttle WHERE scope = ? AND key = ?");
        if (!st.bind(1, scope_text(keys[i].scope)).bind(2, keys[i].key).run()) return false;
        continue;
      }
      db::Statement st(
          c,
          "INSERT INTO login_throttle (scope, key, count, last_ms) VALUES (?, ?, ?, ?) "
          "ON CONFLICT (scope, key) DO UPDATE SET count = excluded.count, "
          "last_ms = excluded.last_ms");
      st.bind(1, scope_text(keys[i].scope)).bind(2, keys[i].key);
      if (!st.bind(3, counts[i].count).bind(4, counts[i].last_ms).run()) return false;
    }
    return true;
  });
}

// A key without a row reads as 0, and so does a failed read.
int SqlStore::login_failures(const FailureKey& key) {
  return first_row(
             "SELECT count FROM login_throttle WHERE scope = ? AND key = ?",
             [&](db::Statement& st) { st.bind(1, scope_text(key.scope)).bind(2, key.key); },
             [](const db::Statement& st) { return static_cast<int>(st.integer(0)); })
      .value_or(0);
}

std::optional<int64_t> SqlStore::login_failure_records() {
  return first_row(
      "SELECT COUNT(*) FROM login_throttle", [](db::Statement&) {},
      [](const db::Statement& st) { return st.integer(0); });
}

// With `keep` 2 and times 40, 30, 20 and 10, the subquery picks 20 and only 10 goes. With `keep`
// rows or fewer it yields NULL, the comparison is never true and nothing is deleted.
bool SqlStore::prune_login_failures(int64_t last_before_ms, size_t keep) {
  auto c = db_->acquire();
  if (!c) return false;
  {
    db::Statement st(*c, "DELETE FROM login_throttle WHERE last_ms < ?");
    if (!st.bind(1, last_before_ms).run()) return false;
  }
  // A flood of fresh records within one window: the oldest make room.
  db::Statement st(*c,
                   "DELETE FROM login_throttle WHERE last_ms < (SELECT last_ms FROM "
                   "login_throttle ORDER BY last_ms DESC LIMIT 1 OFFSET ?)");
  return st.bind(1, static_cast<int64_t>(keep)).run();
}

}  // namespace kestrum::server
