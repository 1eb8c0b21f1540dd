#include "db/sqlite.h"

#include <mutex>

namespace kestrum::server::db {

namespace {

// SQLite counts every allocation under one process-wide mutex unless told not to; with
// a connection per request thread that mutex serialised the readers. Nothing here reads
// the counts. Only possible before the library initialises, so done before the first open.
void configure_library() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

std::unique_ptr<Connection> Connection::open(const std::string& path, std::string* error,
                                             bool create) {
  configure_library();
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    if (error) *error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<Connection> connection(new Connection(db));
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

Connection::~Connection() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

bool Connection::exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Connection::last_error() const {
  return sqlite3_errmsg(db_);
}

sqlite3_stmt* Connection::prepare(const char* sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  statements_.emplace(sql, stmt);
  return stmt;
}

Statement::Statement(Connection& connection, const char* sql)
    : connection_(connection), stmt_(connection.prepare(sql)) {}

Statement::~Statement() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Statement& Statement::bind(int index, std::string_view text) {
  if (stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) != SQLITE_OK) {
    failed_ = true;
  }
  return *this;
}

Statement& Statement::bind(int index, int64_t value) {
  if (stmt_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) failed_ = true;
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (stmt_ && sqlite3_bind_null(stmt_, index) != SQLITE_OK) failed_ = true;
  return *this;
}

Statement& Statement::bind(int index, const std::optional<int64_t>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

bool Statement::next_row() {
  if (!stmt_ || failed_) return false;
  const int rc = sqlite3_step(stmt_);
  exhausted_ = rc == SQLITE_DONE;
  return rc == SQLITE_ROW;
}

bool Statement::run() {
  if (!stmt_ || failed_) return false;
  int rc = sqlite3_step(stmt_);
  while (rc == SQLITE_ROW) rc = sqlite3_step(stmt_);
  return rc == SQLITE_DONE;
}

std::string Statement::text(int column) const {
  const auto* bytes = sqlite3_column_text(stmt_, column);
  if (!bytes) return {};
  return std::string(reinterpret_cast<const char*>(bytes),
                     static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int Statement::changes() const {
  return sqlite3_changes(connection_.handle());
}

int64_t Statement::last_insert_id() const {
  return sqlite3_last_insert_rowid(connection_.handle());
}

Transaction::Transaction(Connection& connection)
    : connection_(connection), began_(connection.exec("BEGIN IMMEDIATE")) {}

Transaction::~Transaction() {
  if (began_ && !done_) connection_.exec("ROLLBACK");
}

bool Transaction::commit() {
  if (!began_ || done_) return false;
  done_ = connection_.exec("COMMIT");
  return done_;
}

ConnectionPool::Lease::~Lease() {
  if (pool_ && connection_) pool_->give_back(std::move(connection_));
}

ConnectionPool::Lease ConnectionPool::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(connection));
    }
  }
  return Lease(*this, Connection::open(path_, nullptr));
}

void ConnectionPool::give_back(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(connection));
}

}  // namespace kestrum::server::db
