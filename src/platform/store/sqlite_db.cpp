/*
 * Wraps one SQLite connection and its prepared statements, turning failures into false or a result
 * code. Connection and statements share last_error_, so error_text() describes the latest recorded
 * outcome, whichever of them set it. A statement refers back to its SqliteDb, which must therefore
 * outlive it.
 */
#include "platform/store/sqlite_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace kestrum {

SqliteDb::~SqliteDb() {
  close();
}

bool SqliteDb::open(const std::filesystem::path& path, int busy_timeout_ms) {
  close();
  // Create the file ourselves so it is private from the start; SQLite gives its WAL and
  // shared-memory files the main file's mode.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    last_error_ = SQLITE_CANTOPEN;
    return false;
  }
  ::close(fd);
  last_error_ =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (last_error_ != SQLITE_OK) {
    close();
    return false;
  }
  // Primary codes only, since the checks for a broken or busy file compare against those and would
  // miss extended variants.
  sqlite3_extended_result_codes(db_, 0);
  sqlite3_busy_timeout(db_, busy_timeout_ms);
  if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL")) {
    const int code = last_error_;
    close();
    last_error_ = code;
    return false;
  }
  return true;
}

void SqliteDb::close() {
  // With close_v2, a connection that still has unfinalized statements lives on inside SQLite until
  // the last one is finalized.
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqliteDb::exec(const char* sql) {
  if (db_ == nullptr) return false;
  last_error_ = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  return last_error_ == SQLITE_OK;
}

bool SqliteDb::in_transaction() const {
  // SQLite switches autocommit off between BEGIN and the end of the transaction, so 0 means one is
  // open.
  return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

std::string SqliteDb::error_text() const {
  return sqlite3_errstr(last_error_);
}

SqliteDb::Statement::Statement(SqliteDb& db, const char* sql) : db_(db) {
  if (db_.db_ == nullptr) return;
  db_.last_error_ = sqlite3_prepare_v2(db_.db_, sql, -1, &stmt_, nullptr);
  if (db_.last_error_ != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

SqliteDb::Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

void SqliteDb::Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view need not last until step().
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SqliteDb::Statement::bind_blob(int index, std::string_view bytes) {
  sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

int SqliteDb::Statement::step() {
  // A statement that failed to prepare reports the recorded error here; if none is recorded,
  // SQLITE_MISUSE keeps the result from reading as success.
  if (stmt_ == nullptr) return db_.last_error_ == SQLITE_OK ? SQLITE_MISUSE : db_.last_error_;
  const int rc = sqlite3_step(stmt_);
  db_.last_error_ = (rc == SQLITE_ROW || rc == SQLITE_DONE) ? SQLITE_OK : rc;
  return rc;
}

void SqliteDb::Statement::reset() {
  if (stmt_ == nullptr) return;
  // sqlite3_reset keeps the old bindings, so they are cleared separately.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string SqliteDb::Statement::column_blob(int index) const {
  const void* data = sqlite3_column_blob(stmt_, index);
  const int size = sqlite3_column_bytes(stmt_, index);
  // SQLite gives a null pointer for a zero-length blob, so NULL and empty both come back as an
  // empty string.
  if (data == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

int64_t SqliteDb::Statement::column_int(int index) const {
  return sqlite3_column_int64(stmt_, index);
}

bool sqlite_file_broken(int code) {
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_FORMAT;
}

bool sqlite_file_busy(int code) {
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

}  // namespace kestrum
