#pragma once
#include <memory>
#include <string>

#include "photos/photo_files.h"
#include "store/sqlite_store.h"

namespace kestrum::server {

// The server's folder: the database file and the photo folder beside it.
struct DataFolder {
  std::unique_ptr<SqliteStore> store;
  std::unique_ptr<PhotoFiles> photos;
  std::string database_path;

  // Creates what is missing; nothing usable (and `error` filled) on failure.
  static DataFolder open(const std::string& folder, std::string* error);
  explicit operator bool() const { return store && photos; }
};

// $XDG_DATA_HOME/kestrum-server, or ~/.local/share/kestrum-server.
std::string default_data_folder();

}  // namespace kestrum::server
