/*
 * Keeps the user accounts and notes sign-outs and logins. Lookups and listings share one column
 * list and one row reader; an address is stored as given and again as its email_key, which is what
 * lookups compare. A login changes the user's row and the device order in one transaction.
 */
#include "store/sql_store.h"
#include "util/wall_clock.h"

namespace kestrum::server {
namespace {

// read_user takes these by position, so both must change together. The trailing space matters:
// each query appends its clause directly.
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

std::optional<int64_t> SqlStore::add_user(const NewUser& user) {
  return inserted_id(
      "INSERT INTO users (email, email_key, password_hash, name, role) "
      "VALUES (?, ?, ?, ?, ?) RETURNING id",
      [&](db::Statement& st) {
        st.bind(1, user.email)
            .bind(2, email_key(user.email))
            .bind(3, user.password_hash)
            .bind(4, user.name)
            .bind(5, user.role);
      });
}

std::vector<UserRecord> SqlStore::users() {
  // Built on the first call and kept, so the pointer from c_str() stays valid.
  static const std::string sql = std::string(kUserColumns) + "ORDER BY id";
  return rows(
      sql.c_str(), [](db::Statement&) {}, read_user);
}

std::optional<UserRecord> SqlStore::user(int64_t id) {
  static const std::string sql = std::string(kUserColumns) + "WHERE id = ?";
  return first_row(
      sql.c_str(), [&](db::Statement& st) { st.bind(1, id); }, read_user);
}

std::optional<UserRecord> SqlStore::user_by_email(const std::string& email) {
  static const std::string sql = std::string(kUserColumns) + "WHERE email_key = ?";
  return first_row(
      sql.c_str(), [&](db::Statement& st) { st.bind(1, email_key(email)); }, read_user);
}

bool SqlStore::set_signed_out(int64_t user_id, bool signed_out) {
  auto c = db_->acquire();
  if (!c) return false;
  db::Statement st(*c, "UPDATE users SET signed_out = ? WHERE id = ?");
  // An UPDATE that matches no row still runs without error; the count turns an unknown user into
  // false.
  return st.bind(1, signed_out ? 1 : 0).bind(2, user_id).run() && st.changes() == 1;
}

bool SqlStore::record_login(int64_t user_id, const std::string& push_id) {
  const int64_t now_ms = SystemWallClock().now_ms();
  return db_->transact([&](db::Connection& c) {
    {
      db::Statement st(c, "UPDATE users SET signed_out = 0, push_id = ? WHERE id = ?");
      if (!st.bind(1, push_id).bind(2, user_id).run() || st.changes() != 1) return false;
    }
    // A login without a push id still clears signed_out and empties the stored push_id, but leaves
    // the earlier push_logins rows alone.
    if (push_id.empty()) return true;
    // Every device a login of this user came from, newest last: the push gateway routes a
    // user's pushes only to devices whose latest login was that user's. Taken out and put
    // back, so that the row is the newest.
    {
      // With devices A, B on record, a login from A leaves B, A. On a device's first login nothing
      // is deleted, which is no failure, so changes() is not checked.
      db::Statement st(c, "DELETE FROM push_logins WHERE user_id = ? AND push_user_id = ?");
      if (!st.bind(1, user_id).bind(2, push_id).run()) return false;
    }
    db::Statement st(c, "INSERT INTO push_logins (user_id, push_user_id, at_ms) VALUES (?, ?, ?)");
    return st.bind(1, user_id).bind(2, push_id).bind(3, now_ms).run();
  });
}

}  // namespace kestrum::server
