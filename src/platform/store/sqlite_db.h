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
  // every committed statement is on disk when it returns.
  bool open(const std::filesystem::path& path);
  void close();
  bool is_open() const { return db_ != nullptr; }
  // Runs fixed SQL (schema, pragmas); false on any error.
  bool exec(const char* sql);
  int last_error() const { return last_error_; }
  std::string error_text() const;

 private:
  friend class Statement;
  sqlite3* db_ = nullptr;
  int last_error_ = 0;
};

// True for the error codes that mean the file itself is damaged.
bool sqlite_file_broken(int code);

}  // namespace kestrum
