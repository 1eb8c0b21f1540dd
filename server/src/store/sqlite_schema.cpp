/*
 * Brings a SQLite file, new or old, to the schema this server works with. The version stored in
 * the file decides the path: a higher one is refused, otherwise the base tables are ensured, the
 * migrations above it run in array order, and the new version is stamped before the commit. An
 * early return leaves the transaction uncommitted. The target version is read from the last
 * migration, so adding an entry there is all it takes to raise it.
 */
#include "store/sqlite_schema.h"

#include <iterator>

namespace kestrum::server {
namespace {

// The tables as the first release made them, before the schema had a version. Each
// change since is a migration below, so a new database and an old one take the same steps.
const char* const kBaseSchema = R"sql(
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL,
  email_key TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL,
  role INTEGER NOT NULL CHECK (role IN (1, 2, 3)),
  signed_out INTEGER NOT NULL DEFAULT 0,
  push_id TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS login_failures (
  email_key TEXT PRIMARY KEY,
  count INTEGER NOT NULL,
  last_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS masters (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  players_id TEXT NOT NULL DEFAULT '',
  start_at TEXT NOT NULL,
  end_at TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS overviews (
  master_id INTEGER PRIMARY KEY REFERENCES masters(id),
  title TEXT NOT NULL,
  html TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS days (
  id INTEGER PRIMARY KEY,
  master_id INTEGER NOT NULL REFERENCES masters(id),
  title TEXT NOT NULL,
  start_at TEXT NOT NULL,
  end_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS days_by_master ON days (master_id, start_at);
CREATE TABLE IF NOT EXISTS projects (
  id INTEGER PRIMARY KEY,
  day_id INTEGER NOT NULL REFERENCES days(id),
  title TEXT NOT NULL,
  players_id TEXT NOT NULL DEFAULT '',
  crew_code TEXT NOT NULL DEFAULT '',
  start_at TEXT NOT NULL,
  end_at TEXT NOT NULL,
  address TEXT NOT NULL DEFAULT '',
  map_link TEXT NOT NULL DEFAULT '',
  checkin_time TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  kpi_target INTEGER NOT NULL DEFAULT 0,
  pax_name TEXT NOT NULL DEFAULT '',
  race_title TEXT NOT NULL DEFAULT '',
  reject_name TEXT NOT NULL DEFAULT '',
  promotion_name TEXT NOT NULL DEFAULT '',
  remarks_name TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS projects_by_day ON projects (day_id, start_at);
CREATE TABLE IF NOT EXISTS assignments (
  project_id INTEGER NOT NULL REFERENCES projects(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  position INTEGER NOT NULL,
  PRIMARY KEY (project_id, user_id)
);
CREATE INDEX IF NOT EXISTS assignments_by_user ON assignments (user_id, project_id);
CREATE TABLE IF NOT EXISTS items (
  id INTEGER PRIMARY KEY,
  project_id INTEGER NOT NULL REFERENCES projects(id),
  kind TEXT NOT NULL CHECK (kind IN ('stock', 'race')),
  title TEXT NOT NULL,
  max_quantity TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS items_by_project ON items (project_id, id);
CREATE TABLE IF NOT EXISTS day_values (
  project_id INTEGER NOT NULL REFERENCES projects(id),
  day_key TEXT NOT NULL,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  value TEXT NOT NULL,
  user_id INTEGER NOT NULL,
  user_name TEXT NOT NULL DEFAULT '',
  crew_code TEXT NOT NULL DEFAULT '',
  updated_ms INTEGER NOT NULL,
  PRIMARY KEY (project_id, day_key, kind, title)
);
CREATE TABLE IF NOT EXISTS photos (
  id INTEGER PRIMARY KEY,
  file TEXT NOT NULL UNIQUE,
  kind TEXT NOT NULL CHECK (kind IN ('checkin', 'gallery')),
  project_id INTEGER NOT NULL REFERENCES projects(id),
  user_id INTEGER REFERENCES users(id),
  day_key TEXT NOT NULL DEFAULT '',
  label TEXT NOT NULL DEFAULT '',
  crew_code TEXT NOT NULL DEFAULT '',
  players_id TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS photos_by_project ON photos (project_id, kind, created_ms);
CREATE TABLE IF NOT EXISTS notifications (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  html TEXT NOT NULL,
  created_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS notifications_by_user ON notifications (user_id, created_ms);
CREATE TABLE IF NOT EXISTS push_devices (
  id INTEGER PRIMARY KEY,
  push_user_id TEXT NOT NULL UNIQUE,
  registration_id TEXT NOT NULL UNIQUE,
  secret_hash TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  last_seen_ms INTEGER NOT NULL,
  waiting INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS push_tags (
  device_id INTEGER NOT NULL REFERENCES push_devices(id),
  name TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (device_id, name)
);
CREATE INDEX IF NOT EXISTS push_tags_by_value ON push_tags (name, value);
CREATE TABLE IF NOT EXISTS push_logins (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  push_user_id TEXT NOT NULL,
  at_ms INTEGER NOT NULL,
  UNIQUE (user_id, push_user_id)
);
CREATE INDEX IF NOT EXISTS push_logins_by_device ON push_logins (push_user_id, seq);
CREATE TABLE IF NOT EXISTS push_outbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL,
  message TEXT NOT NULL,
  data TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS push_deliveries (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  device_id INTEGER NOT NULL REFERENCES push_devices(id),
  outbox_id INTEGER NOT NULL REFERENCES push_outbox(id),
  expires_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS push_deliveries_by_device ON push_deliveries (device_id, id);
CREATE INDEX IF NOT EXISTS push_deliveries_by_outbox ON push_deliveries (outbox_id);
)sql";

// One step of the schema; its SQL may hold several statements. A step that databases have already
// taken must stay as it is, since they skip it from then on: a further change needs a new entry.
struct Migration {
  int version;  // the schema version once it has run
  const char* sql;
};

// Keep the entries in ascending order and add new ones at the end: the loop runs them as they
// stand, and kSqliteSchemaVersion reads the last. What a migration adds must not be put into the
// base schema as well. With a digest column already in photos, a new database would fail at ALTER
// TABLE.
const Migration kMigrations[] = {
    // Photos keep the SHA-256 of their bytes so that an upload sent again (its answer
    // lost on the way) is recorded once. One partial index per kind: gallery rows have no
    // user, and NULLs never collide in a unique index. Older rows have no digest and are
    // left out of both.
    {1, R"sql(
ALTER TABLE photos ADD COLUMN digest TEXT;
CREATE UNIQUE INDEX photos_checkin_once ON photos (project_id, user_id, day_key, digest)
  WHERE kind = 'checkin' AND digest IS NOT NULL;
CREATE UNIQUE INDEX photos_gallery_once ON photos (project_id, digest)
  WHERE kind = 'gallery' AND digest IS NOT NULL;
)sql"},
};

// Lets a failing step set the message and return in one expression. A null error pointer is
// allowed; the message is then dropped.
bool failed(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

// std::end points one past the last entry, so index -1 is the last migration. With the single
// entry of version 1 this gives 1.
const int kSqliteSchemaVersion = std::end(kMigrations)[-1].version;

bool bring_schema_up_to_date(db::Connection& connection, std::string* error) {
  // One transaction: another server opening the same file waits, then finds the work
  // done; a crash half-way leaves the old schema whole.
  db::Transaction transaction(connection);
  if (!transaction.ok()) return failed(error, connection.last_error());
  int version = 0;
  {
    // SQLite keeps this number in the file's header, and it is 0 until someone sets it. A
    // brand-new file and one from before versions existed therefore both read 0 and take the same
    // path. The block closes the statement before the tables are changed.
    db::Statement st(connection, "PRAGMA user_version");
    if (!st.next_row()) return failed(error, connection.last_error());
    version = static_cast<int>(st.integer(0));
  }
  // Checked before the first write, so a refused file keeps its schema. With version 1 as the
  // highest known, a file at 2 is refused, while 0 and 1 go on.
  if (version > kSqliteSchemaVersion) {
    return failed(error, "the database has schema version " + std::to_string(version) +
                             ", newer than this server's " + std::to_string(kSqliteSchemaVersion));
  }
  // Idempotent, so it also adds a table of the base schema that an old file lacks.
  if (!connection.exec(kBaseSchema)) return failed(error, connection.last_error());
  for (const Migration& migration : kMigrations) {
    // At stored version 0, step 1 runs; at 1 it is skipped. Running it again would fail, because
    // the digest column and its indexes exist by then.
    if (migration.version <= version) continue;
    if (!connection.exec(migration.sql)) {
      // The number in the message is that of the step that failed, not the version the file had.
      return failed(error, "schema version " + std::to_string(migration.version) + ": " +
                               connection.last_error());
    }
  }
  const std::string stamp = "PRAGMA user_version = " + std::to_string(kSqliteSchemaVersion);
  // The stamp is in the same transaction as the tables, so a file cannot claim a version whose
  // tables it lacks. A file already up to date skips the stamp but still commits, which ends the
  // transaction. If the stamp fails, the commit is not tried.
  if ((version < kSqliteSchemaVersion && !connection.exec(stamp.c_str())) ||
      !transaction.commit()) {
    return failed(error, connection.last_error());
  }
  return true;
}

}  // namespace kestrum::server
