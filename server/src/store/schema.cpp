#include "store/schema.h"

#include <iterator>

namespace kestrum::server {
namespace {

// The tables as the first release made them, before the schema had a version. Each
// change since is a migration below, so a new database and an old one take the same steps,
// in SQLite and PostgreSQL alike.
const char* const kSqliteBase = R"sql(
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

// PostgreSQL runs the same base and steps in its own types: 64-bit integers throughout
// (times are milliseconds) and identity columns for the ids SQLite numbers by rowid.
std::string postgres_types(std::string sql) {
  const auto replace_all = [&sql](const std::string& from, const std::string& to) {
    for (size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at + to.size())) {
      sql.replace(at, from.size(), to);
    }
  };
  replace_all(" INTEGER PRIMARY KEY AUTOINCREMENT,",
              " BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,");
  replace_all("\n  id INTEGER PRIMARY KEY,",
              "\n  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,");
  replace_all(" INTEGER", " BIGINT");
  return sql;
}

struct Migration {
  int version;  // the schema version once it has run
  // The step in SQLite; in PostgreSQL too unless `postgres` says otherwise.
  const char* sql;
  // Null: the same as `sql`; empty: nothing to do there.
  const char* postgres = nullptr;
};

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
    // Login failures in the database, so that every instance on it counts the same ones:
    // one row per (address, e-mail) pair and one per e-mail, told apart by `scope`.
    {2, R"sql(
CREATE TABLE login_throttle (
  scope TEXT NOT NULL CHECK (scope IN ('pair', 'email')),
  key TEXT NOT NULL,
  count BIGINT NOT NULL,
  last_ms BIGINT NOT NULL,
  PRIMARY KEY (scope, key)
);
CREATE INDEX login_throttle_by_time ON login_throttle (last_ms);
)sql"},
    // With PostgreSQL the photos' bytes live in the database too, so that any instance
    // serves any photo; SQLite keeps them in the folder beside its file.
    {3, "", R"sql(
CREATE TABLE photo_blobs (
  name TEXT PRIMARY KEY,
  bytes BYTEA NOT NULL,
  created_ms BIGINT NOT NULL
);
)sql"},
    // The per-minute request counts of each client address, so that every instance on
    // the database counts against one budget. One row per kind, address and minute; the
    // row of user ids also keeps the ids it counted (",3,17,"), at most the limit's worth.
    // Rows of past minutes only wait to be pruned.
    {4, R"sql(
CREATE TABLE request_counts (
  kind TEXT NOT NULL CHECK (kind IN ('login', 'upload', 'user_id')),
  address TEXT NOT NULL,
  minute BIGINT NOT NULL,
  used INTEGER NOT NULL,
  user_ids TEXT NOT NULL,
  PRIMARY KEY (kind, address, minute)
);
)sql"},
};

bool failed(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

const char* step_sql(const Migration& migration, db::Dialect dialect) {
  if (dialect == db::Dialect::kPostgres && migration.postgres) return migration.postgres;
  return migration.sql;
}

std::string newer_database(int version) {
  return "the database has schema version " + std::to_string(version) +
         ", newer than this server's " + std::to_string(kSchemaVersion) +
         "; run the kestrum-server that made it, or a newer one";
}

bool run_steps(db::Connection& connection, int from, std::string* error) {
  for (const Migration& migration : kMigrations) {
    if (migration.version <= from) continue;
    const std::string sql = connection.dialect() == db::Dialect::kPostgres
                                ? postgres_types(step_sql(migration, db::Dialect::kPostgres))
                                : step_sql(migration, db::Dialect::kSqlite);
    if (!sql.empty() && !connection.exec(sql.c_str())) {
      return failed(error, "schema version " + std::to_string(migration.version) + ": " +
                               connection.last_error());
    }
  }
  return true;
}

bool sqlite_up_to_date(db::Connection& connection, std::string* error) {
  // One transaction: another server opening the same file waits, then finds the work
  // done; a crash half-way leaves the old schema whole.
  if (!connection.begin()) return failed(error, connection.last_error());
  const auto version = schema_version(connection);
  if (!version) return failed(error, connection.last_error());
  if (*version > kSchemaVersion) return failed(error, newer_database(*version));
  // Idempotent, so it also adds a table of the base schema that an old file lacks.
  if (!connection.exec(kSqliteBase) || !run_steps(connection, *version, error)) {
    if (error && error->empty()) *error = connection.last_error();
    connection.exec("ROLLBACK");
    return false;
  }
  const std::string stamp = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
  if ((*version < kSchemaVersion && !connection.exec(stamp.c_str())) ||
      !connection.exec("COMMIT")) {
    connection.exec("ROLLBACK");
    return failed(error, connection.last_error());
  }
  return true;
}

bool postgres_up_to_date(db::Connection& connection, std::string* error) {
  // DDL is transactional here. The advisory lock makes instances starting together take
  // turns: the second finds the work done.
  if (!connection.exec("BEGIN") || !connection.exec("SELECT pg_advisory_xact_lock(727274)")) {
    return failed(error, connection.last_error());
  }
  const auto rollback = [&](const std::string& why) {
    connection.exec("ROLLBACK");
    return failed(error, why);
  };
  auto version = schema_version(connection);
  if (!version) return rollback(connection.last_error());
  if (*version > kSchemaVersion) return rollback(newer_database(*version));
  if (*version == 0) {
    static const std::string base = postgres_types(kSqliteBase) +
                                    "CREATE TABLE schema_version (version BIGINT NOT NULL);\n"
                                    "INSERT INTO schema_version (version) VALUES (0);\n";
    if (!connection.exec(base.c_str())) return rollback(connection.last_error());
  }
  std::string why;
  if (!run_steps(connection, *version, &why)) return rollback(why);
  const std::string stamp = "UPDATE schema_version SET version = " + std::to_string(kSchemaVersion);
  if (!connection.exec(stamp.c_str()) || !connection.exec("COMMIT")) {
    return rollback(connection.last_error());
  }
  return true;
}

}  // namespace

const int kSchemaVersion = std::end(kMigrations)[-1].version;

std::optional<int> schema_version(db::Connection& connection) {
  if (connection.dialect() == db::Dialect::kSqlite) {
    db::Statement st(connection, "PRAGMA user_version");
    if (!st.next_row()) return std::nullopt;
    return static_cast<int>(st.integer(0));
  }
  {
    db::Statement st(connection, "SELECT to_regclass('schema_version') IS NOT NULL");
    if (!st.next_row()) return std::nullopt;
    if (st.text(0) != "t") return 0;
  }
  db::Statement st(connection, "SELECT max(version) FROM schema_version");
  if (!st.next_row()) return std::nullopt;
  return st.is_null(0) ? 0 : static_cast<int>(st.integer(0));
}

bool bring_schema_up_to_date(db::Connection& connection, std::string* error) {
  return connection.dialect() == db::Dialect::kSqlite ? sqlite_up_to_date(connection, error)
                                                      : postgres_up_to_date(connection, error);
}

}  // namespace kestrum::server
