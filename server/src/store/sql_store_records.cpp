/*
 * Stores and reads back the records that hang on projects, users and master events: day values,
 * photos, notifications and overviews. Writes bind one statement and run it; listings hand their
 * SQL, a binder and a row reader to the shared helpers. The row readers take columns by position,
 * so a SELECT list and its reader must change together. For photos, add_photo lets the unique
 * indexes decide, while photo_key_taken asks about the same key without writing.
 */
#include "store/sql_store.h"

namespace kestrum::server {
namespace {

// photo_key_taken spells the same two words in its SQL, so a spelling changed only here would make
// it miss the rows. A kind other than kCheckin is stored as gallery.
const char* kind_text(PhotoKind kind) {
  return kind == PhotoKind::kCheckin ? "checkin" : "gallery";
}

}  // namespace

std::vector<DayValue> SqlStore::day_values(int64_t project_id) {
  return rows(
      "SELECT day_key, kind, title, value FROM day_values WHERE project_id = ? "
      "ORDER BY day_key, kind, title",
      [&](db::Statement& st) { st.bind(1, project_id); },
      [](const db::Statement& st) {
        return DayValue{st.text(0), st.text(1), st.text(2), st.text(3)};
      });
}

// One row per project, day, kind and title. Saving "5" and then "7" under the same four leaves one
// row with "7" and the second saver's name and time. The statement that runs last wins; at_ms is
// stored, not compared.
bool SqlStore::save_day_value(const DayValueUpdate& u) {
  auto c = db_->acquire();
  if (!c) return false;
  db::Statement st(*c,
                   "INSERT INTO day_values (project_id, day_key, kind, title, value, user_id, "
                   "user_name, crew_code, updated_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
                   "ON CONFLICT (project_id, day_key, kind, title) DO UPDATE SET "
                   "value = excluded.value, user_id = excluded.user_id, "
                   "user_name = excluded.user_name, crew_code = excluded.crew_code, "
                   "updated_ms = excluded.updated_ms");
  st.bind(1, u.project_id).bind(2, u.value.day_key).bind(3, u.value.kind);
  st.bind(4, u.value.title).bind(5, u.value.value).bind(6, u.user_id).bind(7, u.user_name);
  return st.bind(8, u.crew_code).bind(9, u.at_ms).run();
}

// Two flags give three answers: done tells whether the transaction went through, added whether it
// made a row. The conflict clause names no columns, so a clash on the file name also counts as
// already stored.
PhotoAdded SqlStore::add_photo(const PhotoRecord& p) {
  bool added = false;
  const bool done = db_->transact([&](db::Connection& c) {
    // The unique indexes on the photo's key decide between two copies arriving at once.
    db::Statement st(c,
                     "INSERT INTO photos (file, kind, project_id, user_id, day_key, label, "
                     "crew_code, players_id, created_ms, digest) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
    st.bind(1, p.file).bind(2, kind_text(p.kind)).bind(3, p.project_id).bind(4, p.user_id);
    st.bind(5, p.day_key).bind(6, p.label).bind(7, p.crew_code).bind(8, p.players_id);
    st.bind(9, p.created_ms);
    // A missing digest goes in as NULL because the unique indexes leave such rows out. Two gallery
    // photos without a digest in one project are both added; stored as '' the second would be
    // taken for a copy.
    if (p.digest.empty()) {
      st.bind_null(10);
    } else {
      st.bind(10, p.digest);
    }
    if (!st.run()) return false;
    // A skipped insert is a successful run with no row changed, so only the change count tells it
    // from a real one.
    added = st.changes() > 0;
    return true;
  });
  if (!done) return PhotoAdded::kFailed;
  return added ? PhotoAdded::kAdded : PhotoAdded::kAlreadyStored;
}

// False is no promise that the key is free: it also comes back without a digest, without a
// connection or after a failed read, and a copy may arrive right after. The answer that counts is
// add_photo's.
bool SqlStore::photo_key_taken(const PhotoRecord& p) {
  if (p.digest.empty()) return false;
  auto c = db_->acquire();
  if (!c) return false;
  // The kinds are written out so that each query is seen to fit its partial index.
  if (p.kind == PhotoKind::kCheckin) {
    db::Statement st(*c,
                     "SELECT 1 FROM photos WHERE kind = 'checkin' AND project_id = ? "
                     "AND user_id = ? AND day_key = ? AND digest = ?");
    st.bind(1, p.project_id).bind(2, p.user_id).bind(3, p.day_key).bind(4, p.digest);
    return st.next_row();
  }
  // The user is not part of a gallery key, so the same bytes from a second user count as taken.
  db::Statement st(*c,
                   "SELECT 1 FROM photos WHERE kind = 'gallery' AND project_id = ? "
                   "AND digest = ?");
  st.bind(1, p.project_id).bind(2, p.digest);
  return st.next_row();
}

std::vector<PhotoRecord> SqlStore::photos(int64_t project_id, PhotoKind kind) {
  return rows(
      "SELECT file, user_id, day_key, label, crew_code, players_id, created_ms, digest "
      "FROM photos WHERE project_id = ? AND kind = ? ORDER BY created_ms, id",
      [&](db::Statement& st) { st.bind(1, project_id).bind(2, kind_text(kind)); },
      [&](const db::Statement& st) {
        PhotoRecord p;
        p.file = st.text(0);
        // Kind and project are fixed by the WHERE clause, so they come from the arguments and are
        // not selected.
        p.kind = kind;
        p.project_id = project_id;
        if (!st.is_null(1)) p.user_id = st.integer(1);
        p.day_key = st.text(2);
        p.label = st.text(3);
        p.crew_code = st.text(4);
        p.players_id = st.text(5);
        p.created_ms = st.integer(6);
        p.digest = st.text(7);
        return p;
      });
}

bool SqlStore::photo_exists(const std::string& file) {
  auto c = db_->acquire();
  if (!c) return false;
  db::Statement st(*c, "SELECT 1 FROM photos WHERE file = ?");
  st.bind(1, file);
  return st.next_row();
}

std::optional<std::vector<std::string>> SqlStore::photo_files() {
  auto c = db_->acquire();
  if (!c) return std::nullopt;
  db::Statement st(*c, "SELECT file FROM photos");
  std::vector<std::string> files;
  while (st.next_row()) files.push_back(st.text(0));
  // next_row also stops on a failed step. Without this check, a read broken off after 3 of 10
  // files would pass for the full list; an empty list means that no photo is recorded.
  if (!st.exhausted()) return std::nullopt;
  return files;
}

std::optional<int64_t> SqlStore::add_notification(int64_t user_id, const std::string& html,
                                                  int64_t at_ms) {
  return inserted_id(
      "INSERT INTO notifications (user_id, html, created_ms) VALUES (?, ?, ?) RETURNING id",
      [&](db::Statement& st) { st.bind(1, user_id).bind(2, html).bind(3, at_ms); });
}

// Newest first; of two created in the same millisecond, the one with the higher id comes first.
std::vector<NotificationRecord> SqlStore::notifications(int64_t user_id) {
  return rows(
      "SELECT id, html, created_ms FROM notifications WHERE user_id = ? "
      "ORDER BY created_ms DESC, id DESC",
      [&](db::Statement& st) { st.bind(1, user_id); },
      [](const db::Statement& st) {
        return NotificationRecord{st.integer(0), st.text(1), st.integer(2)};
      });
}

bool SqlStore::set_overview(int64_t master_id, const OverviewRecord& o) {
  auto c = db_->acquire();
  if (!c) return false;
  db::Statement st(*c,
                   "INSERT INTO overviews (master_id, title, html) VALUES (?, ?, ?) "
                   "ON CONFLICT (master_id) DO UPDATE SET title = excluded.title, "
                   "html = excluded.html");
  return st.bind(1, master_id).bind(2, o.title).bind(3, o.html).run();
}

std::optional<OverviewRecord> SqlStore::overview(int64_t master_id) {
  return first_row(
      "SELECT title, html FROM overviews WHERE master_id = ?",
      [&](db::Statement& st) { st.bind(1, master_id); },
      [](const db::Statement& st) {
        return OverviewRecord{st.text(0), st.text(1)};
      });
}

}  // namespace kestrum::server
