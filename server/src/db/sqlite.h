#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrum::server::db {

// One SQLite connection in WAL mode with its cache of prepared statements. Not
// thread-safe: a connection belongs to one thread at a time (see ConnectionPool).
class Connection {
 public:
  // Opens (creating if missing) the database file. Returns null with `error` filled on
  // failure.
  // `create`: make the file when it is missing; otherwise a missing file is an error.
  static std::unique_ptr<Connection> open(const std::string& path, std::string* error,
                                          bool create = true);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs statements without parameters (schema, pragmas, transactions).
  bool exec(const char* sql);
  sqlite3* handle() const { return db_; }
  std::string last_error() const;

  // A cached prepared statement for `sql`, reset and with its bindings cleared.
  sqlite3_stmt* prepare(const char* sql);

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// A prepared statement in use: bind by position (from 1), step, read columns. Resets the
// cached statement when it goes out of scope so the next user starts clean.
class Statement {
 public:
  Statement(Connection& connection, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind_null(int index);
  Statement& bind(int index, const std::optional<int64_t>& value);

  // True while a row is available.
  bool next_row();
  // After next_row() said no more: true when the rows ran out, false when stepping failed.
  bool exhausted() const { return exhausted_; }
  // Runs a statement that returns no rows; true when it completed.
  bool run();

  std::string text(int column) const;
  int64_t integer(int column) const;
  bool is_null(int column) const;
  // Rows changed by the last run().
  int changes() const;
  int64_t last_insert_id() const;

 private:
  Connection& connection_;
  sqlite3_stmt* stmt_;
  bool failed_ = false;
  bool exhausted_ = false;
};

// A write transaction taken at once (BEGIN IMMEDIATE), so that concurrent writers wait
// on the busy time-out instead of failing when a read turns into a write. Rolls back
// unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool ok() const { return began_; }
  bool commit();

 private:
  Connection& connection_;
  bool began_;
  bool done_ = false;
};

// Hands connections to request threads; one per concurrent user, created on demand.
class ConnectionPool {
 public:
  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
        : pool_(&pool), connection_(std::move(connection)) {}
    ~Lease();
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    explicit operator bool() const { return connection_ != nullptr; }
    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Connection> connection_;
  };

  explicit ConnectionPool(std::string path) : path_(std::move(path)) {}
  // An empty lease when the database cannot be opened.
  Lease acquire();
  // A connection of its own, never pooled: a check of the file as it is now, which the
  // pooled connections' caches would hide.
  std::unique_ptr<Connection> open_fresh(std::string* error) const {
    return Connection::open(path_, error, false);
  }

 private:
  void give_back(std::unique_ptr<Connection> connection);

  std::string path_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace kestrum::server::db
