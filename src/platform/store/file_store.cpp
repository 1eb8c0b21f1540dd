/*
 * Keeps sealed key-value pairs in one SQLite file. Opening first obtains the master key, from the
 * key file, the keyring or newly made, then opens the database and proves the key against a sealed
 * check text. Values are sealed before they are written and unsealed after they are read, with the
 * entry's key as associated text. A broken database met at opening or later is renamed, not
 * deleted, and an empty one is started in its place under the key in hand.
 */
#include "platform/store/file_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/fs_sync.h"
#include "platform/store/key_file.h"
#include "platform/store/keyring.h"
#include "platform/store/sealer.h"

namespace kestrum {
namespace {

// A known text sealed under the key at creation; opening it proves the key is the right one.
constexpr std::string_view kCheckText = "kestrum secure store";
// Entries pass their own key in this position; the leading control byte keeps this name apart from
// ordinary text keys.
constexpr std::string_view kCheckAssociated = "\x01meta:key_check";

// Opening tries again this often while another program holds the file locked.
constexpr std::chrono::milliseconds kLockRetry{50};
constexpr std::chrono::milliseconds kLongestLockAttempt{500};

// The name carries the seconds since the epoch. A second file set aside within the same second
// gets "-2", the next "-3", so an earlier one is not overwritten. An error from exists() reads as
// "free" and ends the search.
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

// A missing file and one whose size cannot be read both count as empty.
bool has_content(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  return !ec && size > 0;
}

}  // namespace

// Returns an object even when a step fails; the reason is then logged and the database stays
// closed.
std::unique_ptr<FileSecureStore> FileSecureStore::open(const FileStoreOptions& options,
                                                       DebugLog& log) {
  std::unique_ptr<FileSecureStore> store(new FileSecureStore(options, log));
  std::optional<std::string> unavailable;
  if (!crypto_ready()) {
    unavailable = "no crypto library";
  } else if (!make_private_folder(options.data_dir)) {
    unavailable = "cannot create the data folder";
  } else {
    // The key must come first: opening the database unseals the check text with it.
    unavailable = store->obtain_key();
    if (!unavailable) unavailable = store->open_database();
  }
  if (unavailable) {
    log.notice("secure store unavailable for this run: " + *unavailable +
               "; the app keeps nothing until it starts again");
  }
  return store;
}

FileSecureStore::FileSecureStore(const FileStoreOptions& options, DebugLog& log)
    : options_(options), log_(log), db_path_(options.data_dir / kDatabaseName) {}

// Returns nothing on success, otherwise the reason. The key file wins over the keyring, and a new
// key file is the last resort.
std::optional<std::string> FileSecureStore::obtain_key() {
  const KeyFile file(options_.data_dir / kKeyFileName);
  switch (file.load(key_)) {
    case KeyFile::Status::kLoaded:
      key_source_ = KeySource::kKeyFile;
      return std::nullopt;
    // The file may still hold the right key, so no new one is made in its place.
    case KeyFile::Status::kUnreadable:
      return "cannot read " + file.path().filename().string() + " (left as it is)";
    case KeyFile::Status::kBroken:
      // Whatever the old key sealed cannot be opened any more.
      set_aside(file.path(), "the key file is damaged");
      set_aside_database("its key was lost");
      break;
    case KeyFile::Status::kMissing:
      break;
  }
  if (options_.use_keyring) {
    // Made absolute so that the same relative path under different working folders gives different
    // names.
    const Keyring keyring(std::filesystem::absolute(db_path_).string(), options_.keyring_timeout);
    switch (keyring.lookup(key_)) {
      case Keyring::Status::kFound:
        key_source_ = KeySource::kKeyring;
        return std::nullopt;
      case Keyring::Status::kAbsent: {
        MasterKey fresh = MasterKey::generate();
        // The new key is adopted only once the keyring has taken it. Otherwise it is dropped and a
        // key file is tried below.
        if (fresh.valid() && keyring.store(fresh)) {
          key_ = std::move(fresh);
          key_source_ = KeySource::kKeyring;
          return std::nullopt;
        }
        break;
      }
      case Keyring::Status::kNoAnswer:
        // The store's key may well be in there: a new key would lock the store out for good.
        if (has_content(db_path_)) return "the keyring did not answer";
        // With no content in the database, no value depends on an older key, so a new one can be
        // made.
        break;
      case Keyring::Status::kNoKeyring:
        break;
    }
  }
  MasterKey fresh = MasterKey::generate();
  // The file is written before the key is adopted: values sealed under an unsaved key could not be
  // opened in the next run.
  if (!fresh.valid() || !file.create(fresh)) return "cannot write a new key file";
  key_ = std::move(fresh);
  key_source_ = KeySource::kKeyFile;
  return std::nullopt;
}

std::optional<std::string> FileSecureStore::open_database() {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + options_.lock_wait;
  const std::string name = db_path_.filename().string();
  std::string reason;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    // With 1200 ms left this attempt waits up to 500, with 20 left it waits 50. Even a lock_wait
    // of zero gets one attempt.
    const auto attempt = std::clamp(left, kLockRetry, kLongestLockAttempt);
    switch (try_open(static_cast<int>(attempt.count()), reason)) {
      case Opening::kOpen:
        return std::nullopt;
      case Opening::kFailed:
        db_.close();
        return reason + " (" + name + " left as it is)";
      case Opening::kBusy:
        db_.close();
        if (steady_clock::now() >= deadline) {
          return "another program holds " + name + " locked (left as it is)";
        }
        std::this_thread::sleep_for(kLockRetry);
        break;
      case Opening::kDamaged:
        set_aside_database(reason);
        // Tried once more, on the new file; any outcome but an open store now ends the opening, so
        // damage cannot loop.
        if (try_open(static_cast<int>(kLongestLockAttempt.count()), reason) == Opening::kOpen) {
          return std::nullopt;
        }
        db_.close();
        return "cannot start a new store: " + reason;
    }
  }
}

FileSecureStore::Opening FileSecureStore::try_open(int busy_timeout_ms, std::string& reason) {
  if (!db_.open(db_path_, busy_timeout_ms)) return classify(db_.last_error(), reason);
  return verify_or_init(reason);
}

// Sorts an SQLite code by what the caller does next: set the file aside, wait and retry, or give
// up and leave it in place.
FileSecureStore::Opening FileSecureStore::classify(int code, std::string& reason) {
  reason = sqlite3_errstr(code);
  if (sqlite_file_broken(code)) return Opening::kDamaged;
  if (sqlite_file_busy(code)) return Opening::kBusy;
  return Opening::kFailed;
}

// A check row decides by whether the key opens it. Without one the file counts as new only if
// entries is empty, and it then gets its check row before any value is written.
FileSecureStore::Opening FileSecureStore::verify_or_init(std::string& reason) {
  if (!db_.exec("CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value BLOB NOT NULL);"
                "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, value BLOB NOT NULL);")) {
    return classify(db_.last_error(), reason);
  }
  SqliteDb::Statement check(db_, "SELECT value FROM meta WHERE name = 'key_check'");
  const int rc = check.step();
  if (rc == SQLITE_ROW) {
    const auto opened = unseal(*key_, check.column_blob(0), kCheckAssociated);
    if (opened && *opened == kCheckText) return Opening::kOpen;
    reason = "its key does not open it";
    return Opening::kDamaged;
  }
  if (rc != SQLITE_DONE) return classify(rc, reason);
  // A new file: nothing may be in it yet that another key sealed.
  SqliteDb::Statement count(db_, "SELECT COUNT(*) FROM entries");
  const int counted = count.step();
  // COUNT(*) yields a row even for an empty table, so any other result is an error.
  if (counted != SQLITE_ROW) return classify(counted, reason);
  if (count.column_int(0) != 0) {
    reason = "it holds values under no known key";
    return Opening::kDamaged;
  }
  SqliteDb::Statement insert(db_, "INSERT INTO meta(name, value) VALUES('key_check', ?1)");
  insert.bind_blob(1, seal(*key_, kCheckText, kCheckAssociated));
  const int inserted = insert.step();
  if (inserted != SQLITE_DONE) return classify(inserted, reason);
  if (!sync_folder_of(db_path_)) {
    reason = "cannot sync the data folder";
    return Opening::kFailed;
  }
  return Opening::kOpen;
}

// A failed rename is logged but not returned, so the next open meets the old file again.
void FileSecureStore::set_aside(const std::filesystem::path& file, const std::string& reason) {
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

void FileSecureStore::set_aside_database(const std::string& reason) {
  // Closed before the rename, so that no connection goes on using the file under its new name.
  db_.close();
  set_aside(db_path_, reason);
  // The journal files belong to the old file; a new store must not replay them.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ec;
    const std::filesystem::path side = db_path_.string() + suffix;
    if (std::filesystem::exists(side, ec)) set_aside(side, reason);
  }
}

// True means that a new, empty store is open and the caller may repeat its work. Codes that do not
// mean a broken file change nothing and give false.
bool FileSecureStore::recover(int code) {
  if (!sqlite_file_broken(code)) return false;
  set_aside_database("the file is damaged");
  std::string reason;
  if (try_open(static_cast<int>(kLongestLockAttempt.count()), reason) != Opening::kOpen) {
    db_.close();
    log_.notice("secure store unavailable for this run: cannot start a new store: " + reason);
    return false;
  }
  return true;
}

// Writes all entries or none and returns the SQLite code. sealed[i] must belong to entries[i].
// BEGIN IMMEDIATE asks for the write lock up front, so a conflict shows before any row is written.
// If a key occurs twice, the later value stays.
int FileSecureStore::write_entries(std::span<const StoreEntry> entries,
                                   std::span<const std::string> sealed) {
  if (!db_.exec("BEGIN IMMEDIATE")) return db_.last_error();
  int code = SQLITE_OK;
  {
    // The inner scope ends the statement before COMMIT or ROLLBACK runs.
    SqliteDb::Statement st(db_,
                           "INSERT INTO entries(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    for (size_t i = 0; i < entries.size() && code == SQLITE_OK; ++i) {
      st.bind(1, entries[i].key);
      st.bind_blob(2, sealed[i]);
      const int rc = st.step();
      if (rc != SQLITE_DONE) code = rc;
      st.reset();
    }
  }
  if (code == SQLITE_OK && db_.exec("COMMIT")) return SQLITE_OK;
  if (code == SQLITE_OK) code = db_.last_error();
  // Some errors end the transaction on their own; whatever is left of it goes.
  if (db_.in_transaction()) db_.exec("ROLLBACK");
  return code;
}

bool FileSecureStore::put(std::string_view key, std::string_view value) {
  const StoreEntry entry{key, value};
  return put_all({&entry, 1});
}

bool FileSecureStore::put_all(std::span<const StoreEntry> entries) {
  if (!available()) return false;
  std::vector<std::string> sealed;
  sealed.reserve(entries.size());
  // Sealed once, outside the loop: recovery replaces the database but not the key, so the second
  // attempt can write the same bytes.
  for (const StoreEntry& e : entries) sealed.push_back(seal(*key_, e.value, e.key));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int code = write_entries(entries, sealed);
    if (code == SQLITE_OK) return true;
    if (!recover(code)) return false;
  }
  return false;
}

std::optional<std::string> FileSecureStore::get(std::string_view key) {
  if (!available()) return std::nullopt;
  int rc = 0;
  std::string sealed;
  {
    // The scope ends the statement before recover() may close the database under it.
    SqliteDb::Statement st(db_, "SELECT value FROM entries WHERE key = ?1");
    st.bind(1, key);
    rc = st.step();
    if (rc == SQLITE_ROW) sealed = st.column_blob(0);
  }
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    // The result does not matter here: a new store would not hold the value either.
    recover(rc);
    return std::nullopt;
  }
  // The key must be the one given to put_all, since it was sealed in as associated text.
  auto value = unseal(*key_, sealed, key);
  // A value that does not open under the right key was tampered with or damaged: the
  // store is not to be trusted.
  if (!value) recover(SQLITE_CORRUPT);
  return value;
}

// Removing an absent key also ends in SQLITE_DONE and answers true. So does the second attempt
// after a recovery, when the new store is empty.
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
    if (!recover(rc)) return false;
  }
  return false;
}

}  // namespace kestrum
