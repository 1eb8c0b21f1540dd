/*
 * Opens the embedded store and answers for its settings and state. The schema is brought up to
 * date before a caller gets the store, so its methods can count on the tables.
 */
#include "store/sqlite_store.h"

#include <cctype>

#include "store/sqlite_schema.h"

namespace kestrum::server {

std::string email_key(const std::string& email) {
  std::string key = email;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, std::string* error) {
  std::unique_ptr<SqliteStore> store(new SqliteStore(path));
  auto connection = db::Connection::open(path, error);
  if (!connection) return nullptr;
  if (!bring_schema_up_to_date(*connection, error)) return nullptr;
  return store;
}

std::optional<std::string> SqliteStore::setting(const std::string& key) {
  return first_row(
      "SELECT value FROM settings WHERE key = ?", [&](db::Statement& st) { st.bind(1, key); },
      [](const db::Statement& st) { return st.text(0); });
}

bool SqliteStore::set_setting(const std::string& key, const std::string& value) {
  auto c = pool_.acquire();
  if (!c) return false;
  db::Statement st(*c,
                   "INSERT INTO settings (key, value) VALUES (?, ?) "
                   "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  return st.bind(1, key).bind(2, value).run();
}

// False also when the count cannot be read, so a failing database is not taken for a new one.
bool SqliteStore::empty() {
  auto c = pool_.acquire();
  if (!c) return false;
  db::Statement st(*c, "SELECT (SELECT COUNT(*) FROM users) + (SELECT COUNT(*) FROM masters)");
  return st.next_row() && st.integer(0) == 0;
}

bool SqliteStore::healthy() {
  std::string error;
  // A new connection shows that the file can still be opened, which a pooled one would not.
  const auto c = pool_.open_fresh(&error);
  if (!c) return false;
  db::Statement st(*c, "SELECT COUNT(*) FROM users");
  return st.next_row();
}

}  // namespace kestrum::server
