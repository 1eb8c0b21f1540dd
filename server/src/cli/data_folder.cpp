#include "cli/data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace kestrum::server {

std::string default_data_folder() {
  // The base-directory rules: a relative $XDG_DATA_HOME is ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return std::string(xdg) + "/kestrum-server";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/kestrum-server";
}

DataFolder DataFolder::open(const std::string& folder, std::string* error) {
  namespace fs = std::filesystem;
  DataFolder data;
  std::error_code ec;
  const bool existed = fs::exists(folder, ec);
  if (!existed) {
    fs::create_directories(folder, ec);
    if (!ec) {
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
  auto photos = std::make_unique<PhotoFiles>(folder + "/photos");
  if (!photos->prepare()) {
    if (error) *error = "cannot create " + folder + "/photos: " + std::strerror(errno);
    return data;
  }
  auto store = SqliteStore::open(folder + "/kestrum.db", error);
  if (!store) return data;
  data.database_path = folder + "/kestrum.db";
  data.store = std::move(store);
  data.photos = std::move(photos);
  return data;
}

}  // namespace kestrum::server
