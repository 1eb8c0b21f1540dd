/*
 * Keeps the user accounts in SQLite, with the same column list and row reader behind each lookup.
 * Writes borrow a pooled connection; a login groups its two writes in a transaction.
 */
#include "store/sqlite_store.h"

namespace kestrum::server {
namespace {

constexpr const char* kUserColumns =
    "SELECT id, email, name, role, signed_out, push_id, password_hash FROM users ";

UserRecord read_user(const db::Statement& st) {
  UserRecord user;
  user.id = st.integer(0);
  user.email = st.text(1);
  user.name = st.text(2);
  user.role = static_cast<int>(st.integer(3));
  user.signed_out = st.integer(4) != 0;
  user.push_id = st.text(5);
  user.password_hash = st.text(6);
  return user;
}

}  // namespace

std::optional<int64_t> SqliteStore::add_user(const NewUser& user) {
  auto c = pool_.acquire();
  if (!c) return std::nullopt;
  db::Statement st(*c,
                   "INSERT INTO users (email, email_key, password_hash, name, role) "
                   "VALUES (?, ?, ?, ?, ?)");
  st.bind(1, user.email)
      .bind(2, email_key(user.email))
      .bind(3, user.password_hash)
      .bind(4, user.name)
      .bind(5, user.role);
  if (!st.run()) return std::nullopt;
  // SQLite keeps this id per connection, so it is read while c is still held.
  return st.last_insert_id();
}

std::vector<UserRecord> SqliteStore::users() {
  static const std::string sql = std::string(kUserColumns) + "ORDER BY id";
  return rows(
      sql.c_str(), [](db::Statement&) {}, read_user);
}

std::optional<UserRecord> SqliteStore::user(int64_t id) {
  static const std::string sql = std::string(kUserColumns) + "WHERE id = ?";
  return first_row(
      sql.c_str(), [&](db::Statement& st) { st.bind(1, id); }, read_user);
}

std::optional<UserRecord> SqliteStore::user_by_email(const std::string& email) {
  static const std::string sql = std::string(kUserColumns) + "WHERE email_key = ?";
  return first_row(
      sql.c_str(), [&](db::Statement& st) { st.bind(1, email_key(email)); }, read_user);
}

bool SqliteStore::set_signed_out(int64_t user_id, bool signed_out) {
  auto c = pool_.acquire();
  if (!c) return false;
  db::Statement st(*c, "UPDATE users SET signed_out = ? WHERE id = ?");
  // SQLite counts matched rows even if the value stays the same: signing out twice is true both
  // times, an unknown id false.
  return st.bind(1, signed_out ? 1 : 0).bind(2, user_id).run() && st.changes() == 1;
}

bool SqliteStore::record_login(int64_t user_id, const std::string& push_id) {
  auto c = pool_.acquire();
  if (!c) return false;
  // Declared after c, so it is destroyed before the connection is given back.
  db::Transaction transaction(*c);
  if (!transaction.ok()) return false;
  {
    db::Statement st(*c, "UPDATE users SET signed_out = 0, push_id = ? WHERE id = ?");
    if (!st.bind(1, push_id).bind(2, user_id).run() || st.changes() != 1) return false;
  }
  // REPLACE deletes the row with the same user and device and inserts a new one, and AUTOINCREMENT
  // gives it a higher seq: a device at 4, with 7 the highest so far, moves to 8. The time is in
  // whole seconds, times 1000, so seq, not at_ms, settles the order within a second.
  if (!push_id.empty()) {
    // Every device a login of this user came from, newest last: the push gateway routes a
    // user's pushes only to devices whose latest login was that user's.
    db::Statement st(*c,
                     "INSERT OR REPLACE INTO push_logins (user_id, push_user_id, at_ms) "
                     "VALUES (?, ?, CAST(strftime('%s', 'now') AS INTEGER) * 1000)");
    if (!st.bind(1, user_id).bind(2, push_id).run()) return false;
  }
  return transaction.commit();
}

}  // namespace kestrum::server
