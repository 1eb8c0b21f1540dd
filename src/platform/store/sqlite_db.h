#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrum {

// A thin owner of one SQLite connection: statements are prepared with bound parameters
// only, so no value ever becomes part of the SQL text.
class SqliteDb {
 public:
  class Statement {
   public:
    Statement(SqliteDb& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    void bind(int index, std::string_view text);
    void bind_blob(int index, std::string_view bytes);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Ready to step again with new bindings.
    void reset();
    std::string column_blob(int index) const;
    int64_t column_int(int index) const;

   private:
    SqliteDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
  };

  SqliteDb() = default;
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Opens (creating when needed) a database in WAL mode with synchronous FULL, so that
  // every committed statement is on disk when it returns. A statement that finds the file
  // locked by another connection waits up to `busy_timeout_ms` for it.
  bool open(const std::filesystem::path& path, int busy_timeout_ms = 2000);
  void close();
  bool is_open() const { return db_ != nullptr; }
  // Runs fixed SQL (schema, pragmas); false on any error.
  bool exec(const char* sql);
  // False once the last statement of a transaction has ended it (commit, or a rollback
  // SQLite made on its own after an error).
  bool in_transaction() const;
  int last_error() const { return last_error_; }
  std::string error_text() const;

 private:
  friend class Statement;
  sqlite3* db_ = nullptr;
  int last_error_ = 0;
};

// True for the error codes that mean the file itself is damaged.
bool sqlite_file_broken(int code);
// True when another connection holds the lock: worth waiting for.
bool sqlite_file_busy(int code);

}  // namespace kestrum
