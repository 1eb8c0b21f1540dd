#include "platform/store/file_store.h"

#include <sqlite3.h>

#include <string>

#include "platform/store/fs_sync.h"
#include "platform/store/key_file.h"
#include "platform/store/keyring.h"
#include "platform/store/sealer.h"

namespace kestrum {
namespace {

// A known text sealed under the key at creation; opening it proves the key is the right one.
constexpr std::string_view kCheckText = "kestrum secure store";
constexpr std::string_view kCheckAssociated = "\x01meta:key_check";

std::filesystem::path free_name(const std::filesystem::path& file) {
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  const std::string base = file.string() + ".broken-" + std::to_string(stamp);
  std::error_code ec;
  std::filesystem::path candidate = base;
  for (int n = 2; std::filesystem::exists(candidate, ec); ++n) {
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

}  // namespace

std::unique_ptr<FileSecureStore> FileSecureStore::open(const FileStoreOptions& options,
                                                       DebugLog& log) {
  std::unique_ptr<FileSecureStore> store(new FileSecureStore(options, log));
  if (!crypto_ready()) {
    log.write("secure store unavailable: no crypto library");
    return store;
  }
  if (!make_private_folder(options.data_dir)) {
    log.write("secure store unavailable: cannot create the data folder");
    return store;
  }
  if (!store->obtain_key()) {
    log.write("secure store unavailable: no master key");
    return store;
  }
  if (!store->open_database()) log.write("secure store unavailable: cannot start a store");
  return store;
}

FileSecureStore::FileSecureStore(const FileStoreOptions& options, DebugLog& log)
    : options_(options), log_(log), db_path_(options.data_dir / kDatabaseName) {}

bool FileSecureStore::obtain_key() {
  const KeyFile file(options_.data_dir / kKeyFileName);
  switch (file.load(key_)) {
    case KeyFile::Status::kLoaded:
      key_source_ = KeySource::kKeyFile;
      return true;
    case KeyFile::Status::kBroken:
      // Whatever the old key sealed cannot be opened any more.
      set_aside(file.path(), "the key file is damaged");
      set_aside_database("its key was lost");
      break;
    case KeyFile::Status::kMissing:
      break;
  }
  if (options_.use_keyring) {
    const Keyring keyring(std::filesystem::absolute(db_path_).string(), options_.keyring_timeout);
    switch (keyring.lookup(key_)) {
      case Keyring::Status::kFound:
        key_source_ = KeySource::kKeyring;
        return true;
      case Keyring::Status::kAbsent: {
        MasterKey fresh = MasterKey::generate();
        if (fresh.valid() && keyring.store(fresh)) {
          key_ = std::move(fresh);
          key_source_ = KeySource::kKeyring;
          return true;
        }
        break;
      }
      case Keyring::Status::kNoAnswer:
        break;
    }
  }
  MasterKey fresh = MasterKey::generate();
  if (!fresh.valid() || !file.create(fresh)) return false;
  key_ = std::move(fresh);
  key_source_ = KeySource::kKeyFile;
  return true;
}

bool FileSecureStore::open_database() {
  if (db_.open(db_path_) && verify_or_init()) return true;
  const std::string reason = db_.is_open() ? "its key does not open it" : db_.error_text();
  db_.close();
  set_aside_database(reason.c_str());
  return db_.open(db_path_) && verify_or_init();
}

bool FileSecureStore::verify_or_init() {
  if (!db_.exec("CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value BLOB NOT NULL);"
                "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, value BLOB NOT NULL);")) {
    return false;
  }
  SqliteDb::Statement check(db_, "SELECT value FROM meta WHERE name = 'key_check'");
  const int rc = check.step();
  if (rc == SQLITE_ROW) {
    const auto opened = unseal(*key_, check.column_blob(0), kCheckAssociated);
    return opened && *opened == kCheckText;
  }
  if (rc != SQLITE_DONE) return false;
  // A new file: nothing may be in it yet that another key sealed.
  SqliteDb::Statement count(db_, "SELECT COUNT(*) FROM entries");
  if (count.step() != SQLITE_ROW || count.column_int(0) != 0) return false;
  SqliteDb::Statement insert(db_, "INSERT INTO meta(name, value) VALUES('key_check', ?1)");
  insert.bind_blob(1, seal(*key_, kCheckText, kCheckAssociated));
  if (insert.step() != SQLITE_DONE) return false;
  return sync_folder_of(db_path_);
}

void FileSecureStore::set_aside(const std::filesystem::path& file, const char* reason) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  const auto target = free_name(file);
  std::filesystem::rename(file, target, ec);
  if (ec) {
    log_.write("secure store: cannot set aside " + file.filename().string());
    return;
  }
  sync_folder_of(file);
  log_.write("secure store: set aside " + file.filename().string() + " as " +
             target.filename().string() + " (" + reason + ")");
}

void FileSecureStore::set_aside_database(const char* reason) {
  db_.close();
  set_aside(db_path_, reason);
  // The journal files belong to the old file; a new store must not replay them.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ec;
    const std::filesystem::path side = db_path_.string() + suffix;
    if (std::filesystem::exists(side, ec)) set_aside(side, reason);
  }
}

bool FileSecureStore::recover(int code) {
  if (!sqlite_file_broken(code)) return false;
  set_aside_database("the file is damaged");
  if (!db_.open(db_path_) || !verify_or_init()) {
    db_.close();
    log_.write("secure store unavailable: cannot start a store");
    return false;
  }
  return true;
}

bool FileSecureStore::put(std::string_view key, std::string_view value) {
  if (!available()) return false;
  const std::string sealed = seal(*key_, value, key);
  for (int attempt = 0; attempt < 2; ++attempt) {
    int rc = 0;
    {
      SqliteDb::Statement st(db_,
                             "INSERT INTO entries(key, value) VALUES(?1, ?2) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
      st.bind(1, key);
      st.bind_blob(2, sealed);
      rc = st.step();
    }
    if (rc == SQLITE_DONE) return true;
    if (!recover(db_.last_error())) return false;
  }
  return false;
}

std::optional<std::string> FileSecureStore::get(std::string_view key) {
  if (!available()) return std::nullopt;
  int rc = 0;
  std::string sealed;
  {
    SqliteDb::Statement st(db_, "SELECT value FROM entries WHERE key = ?1");
    st.bind(1, key);
    rc = st.step();
    if (rc == SQLITE_ROW) sealed = st.column_blob(0);
  }
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    recover(db_.last_error());
    return std::nullopt;
  }
  auto value = unseal(*key_, sealed, key);
  // A value that does not open was tampered with or damaged: the store is not to be trusted.
  if (!value) recover(SQLITE_CORRUPT);
  return value;
}

bool FileSecureStore::remove(std::string_view key) {
  if (!available()) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int rc = 0;
    {
      SqliteDb::Statement st(db_, "DELETE FROM entries WHERE key = ?1");
      st.bind(1, key);
      rc = st.step();
    }
    if (rc == SQLITE_DONE) return true;
    if (!recover(db_.last_error())) return false;
  }
  return false;
}

}  // namespace kestrum
