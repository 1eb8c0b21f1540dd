#include "db/sqlite.h"

#include <sqlite3.h>

#include <mutex>
#include <unordered_map>

namespace kestrum::server::db {
namespace {

// SQLite counts every allocation under one process-wide mutex unless told not to; with
// a connection per request thread that mutex serialised the readers. Nothing here reads
// the counts. Only possible before the library initialises, so done before the first open.
void configure_library() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

class SqlitePrepared final : public Prepared {
 public:
  SqlitePrepared(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~SqlitePrepared() override { sqlite3_finalize(stmt_); }
  SqlitePrepared(const SqlitePrepared&) = delete;
  SqlitePrepared& operator=(const SqlitePrepared&) = delete;

  bool bind_text(int index, std::string_view text) override {
    return sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool bind_blob(int index, std::string_view bytes) override {
    return sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool bind_integer(int index, int64_t value) override {
    return sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
  }
  bool bind_null(int index) override { return sqlite3_bind_null(stmt_, index) == SQLITE_OK; }
  Step step() override {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return Step::kRow;
    return rc == SQLITE_DONE ? Step::kDone : Step::kError;
  }
  std::string text(int column) const override {
    const auto* bytes = sqlite3_column_text(stmt_, column);
    if (!bytes) return {};
    return std::string(reinterpret_cast<const char*>(bytes),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  std::string blob(int column) const override {
    const void* bytes = sqlite3_column_blob(stmt_, column);
    if (!bytes) return {};
    return std::string(static_cast<const char*>(bytes),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
  bool is_null(int column) const override {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
  }
  int columns() const override { return sqlite3_column_count(stmt_); }
  int changes() const override { return sqlite3_changes(db_); }
  void reset() override {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override {
    statements_.clear();
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  bool exec(const char* sql) override {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  Prepared* prepare(const char* sql) override {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second.get();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    auto& slot = statements_[sql];
    slot = std::make_unique<SqlitePrepared>(db_, stmt);
    return slot.get();
  }
  std::string last_error() const override { return sqlite3_errmsg(db_); }
  // Writers take the lock at BEGIN and wait on the busy time-out, so none loses a race.
  bool conflicted() const override { return false; }
  bool broken() override { return false; }
  // Taken at once, so that concurrent writers wait on the busy time-out instead of
  // failing when a read turns into a write. One writer at a time: serialisable.
  bool begin() override { return exec("BEGIN IMMEDIATE"); }
  Dialect dialect() const override { return Dialect::kSqlite; }

 private:
  sqlite3* db_;
  std::unordered_map<std::string, std::unique_ptr<SqlitePrepared>> statements_;
};

}  // namespace

std::unique_ptr<Connection> open_sqlite(const std::string& path, std::string* error, bool create) {
  configure_library();
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    if (error) *error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  auto connection = std::make_unique<SqliteConnection>(db);
  // Writers queue behind each other instead of failing; WAL lets readers run beside
  // the one writer; FULL makes every acknowledged write survive a power cut.
  sqlite3_busy_timeout(db, 15000);
  if (!connection->exec("PRAGMA journal_mode=WAL") ||
      !connection->exec("PRAGMA synchronous=FULL") || !connection->exec("PRAGMA foreign_keys=ON")) {
    if (error) *error = connection->last_error();
    return nullptr;
  }
  return connection;
}

std::shared_ptr<Database> sqlite_database(const std::string& path) {
  // A check never creates the file: one that went missing is a failure, not a new database.
  return std::make_shared<Database>(
      Dialect::kSqlite,
      [path](std::string* error, bool pooled) { return open_sqlite(path, error, pooled); }, 0,
      "sqlite " + path);
}

}  // namespace kestrum::server::db
