#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

// Where the app's artwork is found: a list of folders searched in order, each holding the
// tree of assets/ ("login/icon_back.svg", ...). The programs look in the installed data
// folder beside the program first, then in the build tree's copy for development; never in
// the source folder, so a built program can be installed or moved.
class AssetSource {
 public:
  explicit AssetSource(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

  // The folders a program at `program` (its own path) searches: <prefix>/share/kestrum/assets
  // for a program in <prefix>/bin, then the build tree's assets.
  static AssetSource for_program(const std::filesystem::path& program);
  // The build tree's copy alone (tests and benchmarks).
  static AssetSource build_tree();

  // The path of the first folder's copy of `relative`, or none when no folder has it or the
  // name reaches outside the folders (absolute, or with "..").
  std::optional<std::filesystem::path> find(std::string_view relative) const;
  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  std::vector<std::filesystem::path> folders_;
};

// This program's own path (from /proc/self/exe), empty when it cannot be read.
std::filesystem::path current_program_path();

}  // namespace kestrum
