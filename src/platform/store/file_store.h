#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/debug_log.h"
#include "platform/store/master_key.h"
#include "platform/store/secure_store.h"
#include "platform/store/sqlite_db.h"

namespace kestrum {

struct FileStoreOptions {
  std::filesystem::path data_dir;
  // Ask the user's keyring for the master key; off, or when no keyring answers, a 0600 key
  // file in the data folder holds it.
  bool use_keyring = true;
  std::chrono::milliseconds keyring_timeout{1500};
};

// The real store: a SQLite file in the data folder, each value sealed with the master key
// and bound to its key name. A file that cannot be opened or decrypted is set aside
// (renamed, never deleted) and a new, empty store takes its place.
class FileSecureStore final : public SecureStore {
 public:
  enum class KeySource { kNone, kKeyring, kKeyFile };

  static std::unique_ptr<FileSecureStore> open(const FileStoreOptions& options, DebugLog& log);

  bool put(std::string_view key, std::string_view value) override;
  std::optional<std::string> get(std::string_view key) override;
  bool remove(std::string_view key) override;

  // False when not even a new store could be started; every operation then refuses.
  bool available() const { return db_.is_open(); }
  KeySource key_source() const { return key_source_; }
  const std::filesystem::path& database_path() const { return db_path_; }

  static constexpr const char* kDatabaseName = "store.db";
  static constexpr const char* kKeyFileName = "store.key";

 private:
  FileSecureStore(const FileStoreOptions& options, DebugLog& log);

  bool obtain_key();
  bool open_database();
  bool verify_or_init();
  void set_aside(const std::filesystem::path& file, const char* reason);
  void set_aside_database(const char* reason);
  // After an operation found the file damaged: set it aside and start a new one.
  bool recover(int code);

  FileStoreOptions options_;
  DebugLog& log_;
  std::filesystem::path db_path_;
  std::optional<MasterKey> key_;
  KeySource key_source_ = KeySource::kNone;
  SqliteDb db_;
};

}  // namespace kestrum
