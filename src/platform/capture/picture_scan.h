#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrum {

// How far the picker looks: folders this many levels below the pictures folder, this many
// pictures at most (the newest), and this many directory entries looked at in all.
struct ScanLimits {
  int max_depth = 5;
  size_t max_pictures = 3000;
  size_t max_entries = 50000;
};

struct PictureFile {
  std::string path;
  int64_t modified_ns = 0;
};

// The pictures under `root` and its subfolders, newest first, told by their content (JPEG,
// PNG, WebP signatures), never by their names. Hidden files and folders are skipped; a
// folder reached twice through symbolic links is read once, so link loops are harmless.
std::vector<PictureFile> scan_pictures(const std::string& root, const ScanLimits& limits = {});

// The user's pictures folder: XDG_PICTURES_DIR from the user-dirs file (in
// $XDG_CONFIG_HOME, else ~/.config), else Pictures in the home folder. None without a home.
std::optional<std::string> user_pictures_dir(const char* env_home, const char* env_config_home);

bool is_directory(const std::string& path);

}  // namespace kestrum
