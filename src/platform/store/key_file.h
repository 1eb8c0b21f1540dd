#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/store/master_key.h"

namespace kestrum {

// The master key in a file readable by its owner only (0600), for devices without a keyring.
class KeyFile {
 public:
  enum class Status { kLoaded, kMissing, kUnreadable, kBroken };

  explicit KeyFile(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }
  // kBroken: the file exists but is not a key (wrong size, not a plain file). kUnreadable:
  // it could not be read this time (permissions, an I/O error): nothing is known of it.
  Status load(std::optional<MasterKey>& key) const;
  // Writes a new key durably (file and folder synced); refuses to overwrite a file.
  bool create(const MasterKey& key) const;

 private:
  std::filesystem::path path_;
};

}  // namespace kestrum
