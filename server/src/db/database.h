#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::server::db {

// The SQL the store writes once runs on either; where they differ, the dialect picks.
enum class Dialect { kSqlite, kPostgres };

enum class Step { kRow, kDone, kError };

// One prepared statement of one connection, kept in the connection's cache. Parameters
// are numbered from 1 and written `?` in the SQL whatever the dialect.
class Prepared {
 public:
  virtual ~Prepared() = default;
  virtual bool bind_text(int index, std::string_view text) = 0;
  virtual bool bind_blob(int index, std::string_view bytes) = 0;
  virtual bool bind_integer(int index, int64_t value) = 0;
  virtual bool bind_null(int index) = 0;
  virtual Step step() = 0;
  virtual std::string text(int column) const = 0;
  virtual std::string blob(int column) const = 0;
  virtual int64_t integer(int column) const = 0;
  virtual bool is_null(int column) const = 0;
  virtual int columns() const = 0;
  // Rows the statement changed.
  virtual int changes() const = 0;
  // Ready for the next use: bindings cleared, results dropped.
  virtual void reset() = 0;
};

// One connection to the database with its cache of prepared statements. Not
// thread-safe: a connection belongs to one thread at a time (see Database).
class Connection {
 public:
  virtual ~Connection() = default;
  // Runs statements without parameters (schema, transactions).
  virtual bool exec(const char* sql) = 0;
  // A cached prepared statement for `sql`, reset; null when it cannot be prepared.
  virtual Prepared* prepare(const char* sql) = 0;
  virtual std::string last_error() const = 0;
  // The last failure lost to a concurrent transaction: the same work may succeed again.
  virtual bool conflicted() const = 0;
  // The connection can no longer be used: the database went away or dropped it.
  virtual bool broken() = 0;
  // Starts a write transaction with the isolation the store relies on.
  virtual bool begin() = 0;
  virtual Dialect dialect() const = 0;

  // Where the statement errors of this connection are counted.
  std::atomic<uint64_t>* error_counter = nullptr;
};

// A prepared statement in use: bind by position (from 1), step, read columns. Resets the
// cached statement when it goes out of scope so the next user starts clean.
class Statement {
 public:
  Statement(Connection& connection, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return prepared_ != nullptr; }
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind_null(int index);
  Statement& bind_blob(int index, std::string_view bytes);
  Statement& bind(int index, const std::optional<int64_t>& value);

  // True while a row is available.
  bool next_row();
  // After next_row() said no more: true when the rows ran out, false when stepping failed.
  bool exhausted() const { return exhausted_; }
  // Runs a statement that returns no rows; true when it completed.
  bool run();

  std::string text(int column) const { return prepared_->text(column); }
  std::string blob(int column) const { return prepared_->blob(column); }
  int64_t integer(int column) const { return prepared_->integer(column); }
  bool is_null(int column) const { return prepared_->is_null(column); }
  int columns() const { return prepared_->columns(); }
  // Rows changed by the last run().
  int changes() const { return prepared_->changes(); }

 private:
  void failed();

  Connection& connection_;
  Prepared* prepared_;
  bool failed_ = false;
  bool exhausted_ = false;
};

// How full the pool is and what went wrong, for /metrics and /healthz.
struct PoolStats {
  size_t in_use = 0;
  size_t idle = 0;
  size_t limit = 0;  // 0: no limit
  uint64_t opened = 0;
  uint64_t open_failures = 0;
  uint64_t statement_errors = 0;
  uint64_t retries = 0;
};

// The database behind the store: a pool of connections of one dialect. Hands each request
// thread a connection of its own, opening one on demand up to `limit`; past it, a thread
// waits for one to come back. Connections that broke are dropped, not handed out again.
class Database {
 public:
  // `pooled` is false for a check of the database as it is now (see open_fresh).
  using Opener = std::function<std::unique_ptr<Connection>(std::string* error, bool pooled)>;

  Database(Dialect dialect, Opener opener, size_t limit, std::string description);

  class Lease {
   public:
    Lease(Database* database, std::unique_ptr<Connection> connection)
        : database_(database), connection_(std::move(connection)) {}
    ~Lease();
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    explicit operator bool() const { return connection_ != nullptr; }
    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }

   private:
    Database* database_;
    std::unique_ptr<Connection> connection_;
  };

  // An empty lease when no connection can be had; the failure is noted for the request.
  Lease acquire();
  // A connection of its own, never pooled: a check of the database as it is now.
  std::unique_ptr<Connection> open_fresh(std::string* error);

  // Runs `body` in a write transaction on one connection and commits when it returns true;
  // rolls back when it returns false. A transaction that lost to a concurrent one
  // (serialisation failure, deadlock) runs again, a bounded number of times.
  bool transact(const std::function<bool(Connection&)>& body);

  Dialect dialect() const { return dialect_; }
  // What the database is, for the log and /metrics: never the password.
  const std::string& description() const { return description_; }
  PoolStats stats() const;

  static constexpr int kMaxAttempts = 5;

 private:
  void give_back(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> open(std::string* error, bool pooled);

  const Dialect dialect_;
  const Opener opener_;
  const size_t limit_;
  const std::string description_;
  mutable std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  size_t in_use_ = 0;
  std::atomic<uint64_t> opened_{0};
  std::atomic<uint64_t> open_failures_{0};
  std::atomic<uint64_t> statement_errors_{0};
  std::atomic<uint64_t> retries_{0};
};

// Failures to reach the database on this thread so far: a request compares the count
// before and after, and answers 503 when it grew.
uint64_t unavailable_count();
void note_unavailable();

}  // namespace kestrum::server::db
