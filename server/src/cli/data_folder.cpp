/*
 * Opens the place where data and photos are kept, either a local folder with SQLite or a
 * PostgreSQL database. Both ways go step by step and stop at the first failure, returning a
 * DataFolder that may be partly filled. It tests true only with both store and photos set, which
 * happens after the last step that can fail.
 */
#include "cli/data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "db/sqlite.h"
#include "photos/database_photos.h"
#include "photos/photo_files.h"

namespace kestrum::server {

std::string default_data_folder() {
  // The base-directory rules: a relative $XDG_DATA_HOME is ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return std::string(xdg) + "/kestrum-server";
  }
  // With HOME unset or empty the path starts at the current directory.
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/kestrum-server";
}

namespace {

DataFolder open_postgres(const std::string& conninfo, size_t pool, std::string* error) {
  DataFolder data;
  auto target = db::parse_postgres_target(conninfo, error);
  if (!target) return data;
  auto database = db::postgres_database(*target, pool);
  auto store = SqlStore::open(database, error);
  if (!store) return data;
  data.database = database;
  data.store = std::move(store);
  data.photos = std::make_unique<DatabasePhotos>(database);
  // Moved last, because the database above is built from it.
  data.postgres = std::move(target);
  return data;
}

}  // namespace

DataFolder DataFolder::open(const std::string& folder, std::string* error,
                            const std::string& database, size_t pool) {
  namespace fs = std::filesystem;
  if (!database.empty()) {
    // A mistaken value, such as a file path, is refused here and does not fall back to SQLite in
    // `folder`.
    if (!db::looks_like_postgres(database)) {
      if (error) *error = "--database wants a PostgreSQL connection string (postgresql://...)";
      return DataFolder{};
    }
    return open_postgres(database, pool, error);
  }
  DataFolder data;
  std::error_code ec;
  const bool existed = fs::exists(folder, ec);
  if (!existed) {
    fs::create_directories(folder, ec);
    if (!ec) {
      // Mode 0750: the group may read and enter, others get nothing. A folder that already existed
      // keeps its own mode.
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                      ec);
    }
    if (ec) {
      if (error) *error = "cannot create " + folder + ": " + ec.message();
      return data;
    }
    // A mistyped --data would otherwise look like a server that lost its data.
    std::cerr << "kestrum-server: created a new, empty data folder at " << folder << "\n";
  }
  // Prepared before the database is opened, so a failure here leaves no new database file behind.
  auto photos = std::make_unique<PhotoFiles>(folder + "/photos");
  if (!photos->prepare()) {
    if (error) *error = "cannot create " + folder + "/photos: " + std::strerror(errno);
    return data;
  }
  data.database_path = folder + "/kestrum.db";
  // Makes the file if it is missing and reports why it cannot be opened. The result is only
  // tested; the store works through the database object created next.
  if (!db::open_sqlite(data.database_path, error, /*create=*/true)) return DataFolder{};
  data.database = db::sqlite_database(data.database_path);
  auto store = SqlStore::open(data.database, error);
  if (!store) return DataFolder{};
  data.store = std::move(store);
  data.photos = std::move(photos);
  return data;
}

}  // namespace kestrum::server
