/*
 * Resolves artwork names to files by trying each folder in order, so an installed copy wins over
 * the build tree's.
 */
#include "platform/asset_source.h"

#include <system_error>

#include "build_config.h"

namespace kestrum {

AssetSource AssetSource::for_program(const std::filesystem::path& program) {
  std::vector<std::filesystem::path> folders;
  // Two parent steps drop the file name and its folder: /usr/bin/app gives
  // /usr/share/kestrum/assets. An empty path, as from a failed self lookup, leaves only the build
  // folder.
  if (!program.empty())
    folders.push_back(program.parent_path().parent_path() / "share" / "kestrum" / "assets");
  folders.emplace_back(build::kBuildAssetsDir);
  return AssetSource(std::move(folders));
}

AssetSource AssetSource::build_tree() {
  return AssetSource({std::filesystem::path(build::kBuildAssetsDir)});
}

std::optional<std::filesystem::path> AssetSource::find(std::string_view relative) const {
  const std::filesystem::path name(relative);
  // Joining an absolute path to a folder would discard the folder.
  if (name.empty() || name.is_absolute()) return std::nullopt;
  for (const auto& part : name)
    if (part == "..") return std::nullopt;
  for (const auto& folder : folders_) {
    // With an error code, a missing or unreadable folder does not throw and the search moves on.
    std::error_code error;
    std::filesystem::path candidate = folder / name;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

std::filesystem::path current_program_path() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self;
}

}  // namespace kestrum
