#include "cli/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kestrum::server {
namespace {

bool make_folders(const std::string& path) {
  // Every parent in turn, like mkdir -p.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0750) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string default_data_folder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::string(xdg) + "/kestrum-server";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/kestrum-server";
}

DataFolder DataFolder::open(const std::string& folder, std::string* error) {
  DataFolder data;
  if (!make_folders(folder)) {
    if (error) *error = "cannot create " + folder + ": " + std::strerror(errno);
    return data;
  }
  auto photos = std::make_unique<PhotoFiles>(folder + "/photos");
  if (!photos->prepare()) {
    if (error) *error = "cannot create " + folder + "/photos: " + std::strerror(errno);
    return data;
  }
  auto store = SqliteStore::open(folder + "/kestrum.db", error);
  if (!store) return data;
  data.store = std::move(store);
  data.photos = std::move(photos);
  return data;
}

}  // namespace kestrum::server
