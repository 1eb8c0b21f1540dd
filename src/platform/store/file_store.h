#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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
  // How long opening waits for a file that another program holds locked.
  std::chrono::milliseconds lock_wait{3000};
};

// The real store: a SQLite file in the data folder, each value sealed with the master key
// and bound to its key name. Only a file that is really damaged (not a database, corrupt
// pages, a value that does not open under the right key) is set aside, renamed and kept,
// and a new, empty store takes its place. Anything that may pass (a lock held elsewhere, a
// full disk, an I/O error, a keyring that does not answer) leaves the files as they are:
// the store is then unavailable for this run and refuses every operation.
class FileSecureStore final : public SecureStore {
 public:
  enum class KeySource { kNone, kKeyring, kKeyFile };

  static std::unique_ptr<FileSecureStore> open(const FileStoreOptions& options, DebugLog& log);

  bool put(std::string_view key, std::string_view value) override;
  bool put_all(std::span<const StoreEntry> entries) override;
  std::optional<std::string> get(std::string_view key) override;
  bool remove(std::string_view key) override;

  // False when the store could not be opened for this run; every operation then refuses.
  bool available() const { return db_.is_open(); }
  KeySource key_source() const { return key_source_; }
  // The master key, for what the app seals beside the store (the push credential); null
  // when the store has none this run.
  const MasterKey* master_key() const { return key_ ? &*key_ : nullptr; }
  const std::filesystem::path& database_path() const { return db_path_; }

  static constexpr const char* kDatabaseName = "store.db";
  static constexpr const char* kKeyFileName = "store.key";

 private:
  // How an attempt to open the database ended.
  enum class Opening { kOpen, kDamaged, kBusy, kFailed };

  FileSecureStore(const FileStoreOptions& options, DebugLog& log);

  // Nothing, or why the store cannot be used this run.
  std::optional<std::string> obtain_key();
  std::optional<std::string> open_database();
  Opening try_open(int busy_timeout_ms, std::string& reason);
  Opening verify_or_init(std::string& reason);
  // What an SQLite error says of the file; `reason` gets its text.
  static Opening classify(int code, std::string& reason);
  void set_aside(const std::filesystem::path& file, const std::string& reason);
  void set_aside_database(const std::string& reason);
  // After an operation found the file damaged: set it aside and start a new one.
  bool recover(int code);
  // One transaction of upserts; SQLITE_OK or the error that undid it.
  int write_entries(std::span<const StoreEntry> entries, std::span<const std::string> sealed);

  FileStoreOptions options_;
  DebugLog& log_;
  std::filesystem::path db_path_;
  std::optional<MasterKey> key_;
  KeySource key_source_ = KeySource::kNone;
  SqliteDb db_;
};

}  // namespace kestrum
