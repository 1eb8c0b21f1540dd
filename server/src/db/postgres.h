#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"

struct pg_conn;

namespace kestrum::server::db {

// What a connection string names, checked before anything connects: the description for
// the log (host, port, database and user; never a password), or why it is refused.
struct PostgresTarget {
  std::string conninfo;
  std::string description;
};
std::optional<PostgresTarget> parse_postgres_target(const std::string& conninfo,
                                                    std::string* error);

// True for the strings `--database` takes as PostgreSQL: a "postgresql://" or
// "postgres://" URI, or key=value pairs.
bool looks_like_postgres(const std::string& database);

// One connection, with the settings every statement relies on; null and `error` filled
// when the database cannot be reached.
std::unique_ptr<Connection> open_postgres(const PostgresTarget& target, std::string* error);

// A pool of at most `limit` connections.
std::shared_ptr<Database> postgres_database(const PostgresTarget& target, size_t limit);

// A connection of its own that LISTENs on one channel, for wake-ups sent by other
// instances with NOTIFY. Reconnects when the database went away and came back.
class PostgresListener {
 public:
  PostgresListener(PostgresTarget target, std::string channel);
  ~PostgresListener();
  PostgresListener(const PostgresListener&) = delete;
  PostgresListener& operator=(const PostgresListener&) = delete;

  // Waits up to `timeout` for notifications and adds their payloads to `payloads`. True
  // when any arrived, and also right after a reconnection, when some may have been missed
  // (then `payloads` gets nothing).
  bool wait(std::chrono::milliseconds timeout, std::vector<std::string>* payloads);

 private:
  bool connect();

  const PostgresTarget target_;
  const std::string channel_;
  pg_conn* conn_ = nullptr;
};

// Sends `payload` on `channel` (delivered when the surrounding transaction commits).
bool notify(Connection& connection, const std::string& channel, const std::string& payload);

}  // namespace kestrum::server::db
