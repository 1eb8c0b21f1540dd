#pragma once
#include <memory>
#include <optional>
#include <string>

#include "db/database.h"
#include "db/postgres.h"
#include "photos/photo_store.h"
#include "store/sql_store.h"

namespace kestrum::server {

// Where the server keeps everything: by default the folder with the SQLite file and the
// photo folder beside it; with a PostgreSQL database, the database holds both.
struct DataFolder {
  std::shared_ptr<db::Database> database;
  std::unique_ptr<SqlStore> store;
  std::unique_ptr<PhotoStore> photos;
  std::optional<db::PostgresTarget> postgres;  // set for PostgreSQL
  std::string database_path;                   // the SQLite file

  // Creates what is missing and brings the schema up to date; nothing usable (and `error`
  // filled) on failure. `database` empty: SQLite in `folder`; otherwise a PostgreSQL
  // connection string, with at most `pool` connections.
  static DataFolder open(const std::string& folder, std::string* error,
                         const std::string& database = "", size_t pool = 16);
  explicit operator bool() const { return store && photos; }
};

// $XDG_DATA_HOME/kestrum-server, or ~/.local/share/kestrum-server.
std::string default_data_folder();

}  // namespace kestrum::server
