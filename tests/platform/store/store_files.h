#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/store/file_store.h"

namespace kestrum::test_support {

// A file as a test compares it: its size and a digest of its bytes.
struct FileState {
  size_t size = 0;
  size_t digest = 0;
  bool operator==(const FileState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const FileState& f) {
  return out << f.size << " bytes #" << std::hex << (f.digest & 0xffffff) << std::dec;
}

// Every file of a folder: what a fault left on disk, compared before and after.
inline std::map<std::string, FileState> folder_files(const std::filesystem::path& dir) {
  std::map<std::string, FileState> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (!e.is_regular_file()) continue;
    const auto size = std::filesystem::file_size(e.path(), ec);
    std::string bytes(ec ? 0 : size, '\0');
    std::ifstream in(e.path(), std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    files[e.path().filename().string()] = {bytes.size(), std::hash<std::string>{}(bytes)};
  }
  return files;
}

// The files of `before` that are no longer there unchanged in `after`.
inline std::vector<std::string> changed_files(const std::map<std::string, FileState>& before,
                                              const std::map<std::string, FileState>& after) {
  std::vector<std::string> changed;
  for (const auto& [name, state] : before) {
    auto it = after.find(name);
    if (it == after.end() || !(it->second == state)) changed.push_back(name);
  }
  return changed;
}

inline void write_bytes(const std::filesystem::path& p, const std::string& bytes,
                        std::streamoff at = -1) {
  std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out |
                          (at < 0 ? std::ios::trunc : std::ios::openmode{}));
  if (at >= 0) out.seekp(at);
  out << bytes;
}

inline FileStoreOptions store_options(
    const std::filesystem::path& dir,
    std::chrono::milliseconds lock_wait = std::chrono::seconds(3)) {
  FileStoreOptions options;
  options.data_dir = dir;
  options.use_keyring = false;  // never the developer's own keyring
  options.lock_wait = lock_wait;
  return options;
}

// The identity the app signs in with, as one batch.
struct Identity {
  std::string username, role, idnum;
  std::vector<StoreEntry> entries() const {
    return {{"username", username}, {"role", role}, {"idnum", idnum}};
  }
};

inline Identity read_identity(SecureStore& store) {
  return {store.get("username").value_or("none"), store.get("role").value_or("none"),
          store.get("idnum").value_or("none")};
}

inline bool operator==(const Identity& a, const Identity& b) {
  return a.username == b.username && a.role == b.role && a.idnum == b.idnum;
}

inline std::ostream& operator<<(std::ostream& out, const Identity& who) {
  return out << who.username << "/" << who.role << "/" << who.idnum;
}

inline bool any_line_starts(const std::vector<std::string>& lines, std::string_view prefix) {
  for (const auto& line : lines)
    if (line.starts_with(prefix)) return true;
  return false;
}

}  // namespace kestrum::test_support
