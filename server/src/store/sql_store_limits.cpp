// The per-minute request counts: one upsert per counted request that counts and answers
// at once, so concurrent requests through any instance are counted one by one.
#include <string>

#include "store/sql_store.h"

namespace kestrum::server {
namespace {

const char* kind_text(RequestKind kind) {
  return kind == RequestKind::kLogin ? "login" : "upload";
}

// A row back: counted; no row: the budget is spent; a failed step: nothing known.
std::optional<bool> counted(db::Statement& st) {
  if (st.next_row()) return true;
  if (!st.exhausted()) return std::nullopt;
  return false;
}

}  // namespace

std::optional<bool> SqlStore::count_request(RequestKind kind, const std::string& address,
                                            int64_t minute, int limit) {
  if (limit <= 0) return false;
  auto c = db_->acquire();
  if (!c) return std::nullopt;
  db::Statement st(*c,
                   "INSERT INTO request_counts (kind, address, minute, used, user_ids) "
                   "VALUES (?, ?, ?, 1, '') ON CONFLICT (kind, address, minute) DO UPDATE "
                   "SET used = request_counts.used + 1 WHERE request_counts.used < ? "
                   "RETURNING used");
  st.bind(1, kind_text(kind)).bind(2, address).bind(3, minute).bind(4, limit);
  return counted(st);
}

std::optional<bool> SqlStore::count_user_id(const std::string& address, int64_t minute,
                                            int64_t user_id, int limit) {
  if (limit <= 0) return false;
  auto c = db_->acquire();
  if (!c) return std::nullopt;
  // The ids counted are kept as ",3,17,": an id is in the list when ",id," is.
  const std::string id = std::to_string(user_id);
  const std::string known = "%," + id + ",%";
  {
    // Nearly every request names an id its address named before: a read says so, with no
    // write and no lock. An id once counted stays counted for the minute, so a read that
    // finds it can never be wrong.
    db::Statement seen(*c,
                       "SELECT 1 FROM request_counts WHERE kind = 'user_id' AND address = ? "
                       "AND minute = ? AND user_ids LIKE ?");
    seen.bind(1, address).bind(2, minute).bind(3, known);
    if (seen.next_row()) return true;
    if (!seen.exhausted()) return std::nullopt;
  }
  // A new id is added while the budget lasts; one another request added meanwhile leaves
  // the row as it was and is admitted.
  db::Statement st(*c,
                   "INSERT INTO request_counts (kind, address, minute, used, user_ids) "
                   "VALUES ('user_id', ?, ?, 1, ?) ON CONFLICT (kind, address, minute) DO UPDATE "
                   "SET used = request_counts.used + "
                   "CASE WHEN request_counts.user_ids LIKE ? THEN 0 ELSE 1 END, "
                   "user_ids = CASE WHEN request_counts.user_ids LIKE ? "
                   "THEN request_counts.user_ids ELSE request_counts.user_ids || ? END "
                   "WHERE request_counts.user_ids LIKE ? OR request_counts.used < ? "
                   "RETURNING used");
  st.bind(1, address).bind(2, minute).bind(3, "," + id + ",");
  st.bind(4, known).bind(5, known).bind(6, id + ",").bind(7, known).bind(8, limit);
  return counted(st);
}

bool SqlStore::prune_request_counts(int64_t minute) {
  auto c = db_->acquire();
  if (!c) return false;
  db::Statement st(*c, "DELETE FROM request_counts WHERE minute < ?");
  return st.bind(1, minute).run();
}

}  // namespace kestrum::server
