#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/store/master_key.h"

namespace kestrum {

// The device's standing with the push gateway. The secret proves it; it is never logged.
struct PushCredential {
  std::string push_user_id;
  std::string registration_id;
  std::string secret;

  bool operator==(const PushCredential&) const = default;
};

// The credential in a file of its own, sealed with the store's master key and written
// whole or not at all (0600, renamed into place).
class PushCredentialFile {
 public:
  PushCredentialFile(std::filesystem::path path, const MasterKey& key)
      : path_(std::move(path)), key_(key) {}

  // Nothing when there is no file or it does not open under the key.
  std::optional<PushCredential> load() const;
  bool save(const PushCredential& credential) const;
  // Whether a credential can be kept here: the folder exists (or was made) and is writable.
  bool writable() const;

 private:
  std::filesystem::path path_;
  const MasterKey& key_;
};

}  // namespace kestrum
