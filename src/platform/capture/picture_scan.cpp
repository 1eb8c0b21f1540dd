/*
 * Finds the user's pictures folder and lists the pictures in it. scan_pictures() walks the tree
 * with Walk, which gathers paths and modification times, then sorts them and opens files from the
 * newest on until enough have a known image signature. user_pictures_dir() works apart from that:
 * it settles on a path from the environment and the user-dirs file without checking that the
 * folder exists, which is_directory() can do.
 */
#include "platform/capture/picture_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <utility>

#include "platform/image/image_format.h"

namespace kestrum {

namespace {

struct Walk {
  const ScanLimits& limits;
  std::vector<PictureFile> candidates;
  std::set<std::pair<dev_t, ino_t>> folders_seen;
  size_t entries = 0;

  void folder(const std::string& path, int depth) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if (!folders_seen.insert({st.st_dev, st.st_ino}).second) return;  // a link loop
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> subfolders;
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      // The count is shared by the whole walk and leaves out hidden names. Once it is past the
      // limit, each folder still to come stops at its first visible entry.
      if (++entries > limits.max_entries) break;
      const std::string child = path + "/" + e->d_name;
      struct stat cs {};
      if (::stat(child.c_str(), &cs) != 0) continue;  // a dangling link
      if (S_ISDIR(cs.st_mode)) {
        // The root has depth 0, so with max_depth 5 a folder five levels down is still read but
        // its subfolders are not.
        if (depth < limits.max_depth) subfolders.push_back(child);
      } else if (S_ISREG(cs.st_mode) && cs.st_size > 0) {
        candidates.push_back(
            {child, int64_t{cs.st_mtim.tv_sec} * 1'000'000'000 + cs.st_mtim.tv_nsec});
      }
    }
    ::closedir(dir);
    // Recursing only after closedir() keeps one directory open at a time, however deep the tree.
    for (const std::string& sub : subfolders) folder(sub, depth + 1);
  }
};

bool looks_like_picture(const std::string& path) {
  // O_NONBLOCK keeps open() from hanging if the path has become a FIFO since the walk saw a
  // regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  uint8_t head[16] = {};
  const ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  if (got <= 0) return false;
  return sniff_image_format({head, static_cast<size_t>(got)}) != ImageFormat::kUnknown;
}

// The value of XDG_PICTURES_DIR in a user-dirs file: "$HOME/…" or an absolute path.
std::optional<std::string> pictures_entry(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const std::string key = "XDG_PICTURES_DIR=";
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With home "/home/u", "$HOME/Photos/" becomes "/home/u/Photos/", and the loop below cuts it
    // to "/home/u/Photos".
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    // The first line with the key decides: a value that is not an absolute path gives none, and
    // later lines are not read.
    if (value.empty() || value.front() != '/') return std::nullopt;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::vector<PictureFile> scan_pictures(const std::string& root, const ScanLimits& limits) {
  Walk walk{limits, {}, {}, 0};
  walk.folder(root, 0);
  std::sort(walk.candidates.begin(), walk.candidates.end(),
            [](const PictureFile& a, const PictureFile& b) {
              if (a.modified_ns != b.modified_ns) return a.modified_ns > b.modified_ns;
              return a.path < b.path;
            });
  std::vector<PictureFile> pictures;
  for (PictureFile& f : walk.candidates) {
    if (pictures.size() >= limits.max_pictures) break;
    if (looks_like_picture(f.path)) pictures.push_back(std::move(f));
  }
  return pictures;
}

std::optional<std::string> user_pictures_dir(const char* env_home, const char* env_config_home) {
  if (env_home == nullptr || env_home[0] != '/') return std::nullopt;
  const std::string home = env_home;
  const std::string config = env_config_home != nullptr && env_config_home[0] == '/'
                                 ? std::string(env_config_home)
                                 : home + "/.config";
  if (auto entry = pictures_entry(config + "/user-dirs.dirs", home)) return entry;
  return home + "/Pictures";
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace kestrum
