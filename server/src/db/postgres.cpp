/*
 * Runs the store's SQL on PostgreSQL through libpq, behind the same Connection and Prepared
 * interfaces as SQLite. A PgConnection owns the link and a cache of prepared statements; a
 * statement borrows its handle, runs at the first step() and then walks a result held in memory.
 * Statement results pass through PgConnection::take(), which keeps the message and SQLSTATE for
 * last_error() and conflicted(). PostgresListener stands apart: it has a connection of its own,
 * outside the pool, and wait() rebuilds it after a loss.
 */
#include "db/postgres.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kestrum::server::db {
namespace {

// SQLSTATE codes of transactions that PostgreSQL aborted because of other transactions; the same
// work can succeed when run again.
constexpr const char* kSerializationFailure = "40001";
constexpr const char* kDeadlockDetected = "40P01";

// The store writes `?` for parameters in both dialects; PostgreSQL numbers them. A `?`
// inside a quoted literal or identifier stays as it is.
std::string numbered_parameters(const char* sql, int* count) {
  std::string out;
  // The open quote character, or 0 outside quotes. A doubled quote closes and reopens at once, so
  // the ? in 'it''s ?' still counts as quoted.
  char quote = 0;
  *count = 0;
  for (const char* p = sql; *p; ++p) {
    const char c = *p;
    if (quote) {
      if (c == quote) quote = 0;
      out.push_back(c);
    } else if (c == '\'' || c == '"') {
      quote = c;
      out.push_back(c);
    } else if (c == '?') {
      // PostgreSQL numbers from 1, so the count goes up first: "SELECT pg_notify(?, ?)" becomes
      // "SELECT pg_notify($1, $2)" and count ends at 2.
      out += "$" + std::to_string(++*count);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PgConnection;

// A null result_ means not yet run. The column readers use row_, so they need a step() that
// returned kRow. Parameters count from 1 outside and from 0 in the three parallel vectors; one
// left unbound goes out as NULL.
class PgPrepared final : public Prepared {
 public:
  PgPrepared(PgConnection& connection, std::string name, int parameters)
      : connection_(connection),
        name_(std::move(name)),
        values_(static_cast<size_t>(parameters)),
        present_(static_cast<size_t>(parameters), false),
        formats_(static_cast<size_t>(parameters), 0) {}

  // PostgreSQL text holds no NUL: refused, never cut short.
  bool bind_text(int index, std::string_view text) override {
    return text.find('\0') == std::string_view::npos && set(index, std::string(text), 0);
  }
  // Format 1 is binary: the length counts and NUL bytes survive, while a text parameter ends at
  // its first NUL.
  bool bind_blob(int index, std::string_view bytes) override {
    return set(index, std::string(bytes), 1);
  }
  bool bind_integer(int index, int64_t value) override {
    return set(index, std::to_string(value), 0);
  }
  bool bind_null(int index) override {
    if (index < 1 || static_cast<size_t>(index) > values_.size()) return false;
    present_[static_cast<size_t>(index - 1)] = false;
    return true;
  }
  Step step() override;
  // PQgetvalue gives an empty string for NULL too; only is_null() tells the two apart.
  std::string text(int column) const override {
    const char* value = PQgetvalue(result_.get(), row_, column);
    return std::string(value, static_cast<size_t>(PQgetlength(result_.get(), row_, column)));
  }
  std::string blob(int column) const override {
    // bytea arrives in its text form ("\x" and hex digits).
    size_t size = 0;
    unsigned char* bytes = PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row_, column)), &size);
    if (!bytes) return {};
    std::string out(reinterpret_cast<const char*>(bytes), size);
    PQfreemem(bytes);
    return out;
  }
  int64_t integer(int column) const override {
    return std::strtoll(PQgetvalue(result_.get(), row_, column), nullptr, 10);
  }
  bool is_null(int column) const override { return PQgetisnull(result_.get(), row_, column) != 0; }
  int columns() const override { return result_ ? PQnfields(result_.get()) : 0; }
  int changes() const override { return changes_; }
  // Dropping the result is what makes the next step() run the statement again. The old bytes stay
  // in values_, but with present_ false they are sent as NULL.
  void reset() override {
    result_.reset();
    row_ = -1;
    changes_ = 0;
    std::fill(present_.begin(), present_.end(), false);
  }

 private:
  bool set(int index, std::string value, int format) {
    if (index < 1 || static_cast<size_t>(index) > values_.size()) return false;
    const auto i = static_cast<size_t>(index - 1);
    values_[i] = std::move(value);
    present_[i] = true;
    formats_[i] = format;
    return true;
  }

  PgConnection& connection_;
  const std::string name_;
  std::vector<std::string> values_;
  std::vector<bool> present_;
  std::vector<int> formats_;
  Result result_;
  int row_ = -1;
  int changes_ = 0;
};

class PgConnection final : public Connection {
 public:
  explicit PgConnection(PGconn* conn) : conn_(conn) {}
  ~PgConnection() override {
    // The statements refer back to this connection, so they go before it closes.
    statements_.clear();
    PQfinish(conn_);
  }
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  bool exec(const char* sql) override {
    Result result(PQexec(conn_, sql));
    if (!take(result.get())) return false;
    // COMMIT of a transaction that had already failed rolls back without an error.
    if (std::strcmp(sql, "COMMIT") == 0 && std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0) {
      error_ = "the transaction was rolled back";
      return false;
    }
    return true;
  }
  // The cache key is the SQL as written, with its ?. The connection keeps ownership, and the
  // pointer stays valid while the map grows. The same SQL gives the same object, bindings and row
  // position included, so one use must end before another begins.
  Prepared* prepare(const char* sql) override {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second.get();
    int parameters = 0;
    const std::string text = numbered_parameters(sql, &parameters);
    // Entries stay as long as the connection, so the size gives a fresh name: k1, then k2. A
    // failed PQprepare adds no entry and its name is used again.
    std::string name = "k" + std::to_string(statements_.size() + 1);
    Result result(PQprepare(conn_, name.c_str(), text.c_str(), 0, nullptr));
    if (!take(result.get())) return nullptr;
    auto& slot = statements_[sql];
    slot = std::make_unique<PgPrepared>(*this, std::move(name), parameters);
    return slot.get();
  }
  std::string last_error() const override { return error_; }
  bool conflicted() const override {
    return sqlstate_ == kSerializationFailure || sqlstate_ == kDeadlockDetected;
  }
  bool broken() override {
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE) {
      // Reads what arrived while idle: a closed socket marks the connection bad.
      PQconsumeInput(conn_);
    }
    return PQstatus(conn_) != CONNECTION_OK;
  }
  // Serialisable, as SQLite's one writer at a time is: a transaction that read what
  // another changed meanwhile fails with a serialisation failure and runs again.
  bool begin() override { return exec("BEGIN ISOLATION LEVEL SERIALIZABLE"); }
  Dialect dialect() const override { return Dialect::kPostgres; }

  PGconn* handle() const { return conn_; }

  // Keeps the outcome of a result: true when it succeeded.
  bool take(const PGresult* result) {
    // libpq returns null when it could not make a result at all; the message then comes from the
    // connection and there is no SQLSTATE.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      // An earlier conflict must not be reported after a success. error_ keeps its old text, so it
      // means something only after a failure.
      sqlstate_.clear();
      return true;
    }
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    sqlstate_ = state ? state : "";
    error_ = result ? PQresultErrorMessage(result) : PQerrorMessage(conn_);
    while (!error_.empty() && error_.back() == '\n') error_.pop_back();
    return false;
  }

 private:
  PGconn* conn_;
  std::string error_;
  std::string sqlstate_;
  std::unordered_map<std::string, std::unique_ptr<PgPrepared>> statements_;
};

Step PgPrepared::step() {
  // Later calls only move along the rows. With two rows, row_ goes from -1 to 0 and 1 for kRow,
  // then 2 gives kDone; a statement that returns no rows is done at once.
  if (!result_) {
    std::vector<const char*> values(values_.size());
    std::vector<int> lengths(values_.size());
    for (size_t i = 0; i < values_.size(); ++i) {
      // A null pointer is how libpq is told NULL. An empty string has a non-null data(), so it
      // stays an empty value.
      values[i] = present_[i] ? values_[i].data() : nullptr;
      lengths[i] = static_cast<int>(values_[i].size());
    }
    result_.reset(PQexecPrepared(connection_.handle(), name_.c_str(),
                                 static_cast<int>(values.size()), values.data(), lengths.data(),
                                 formats_.data(), 0));
    if (!connection_.take(result_.get())) {
      // A result left here would count as a finished run, and the next step() would look for rows
      // in it.
      result_.reset();
      return Step::kError;
    }
    // PQcmdTuples is an empty string for commands without a count, which atoi turns into 0.
    changes_ = std::atoi(PQcmdTuples(result_.get()));
    row_ = -1;
  }
  if (++row_ < PQntuples(result_.get())) return Step::kRow;
  return Step::kDone;
}

PGconn* connect(const PostgresTarget& target, std::string* error) {
  // Ours first: what the connection string says overrides them.
  const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  // Matched with keys by position. expand_dbname makes libpq read the dbname value as a whole
  // connection string, not as the name of a database.
  const char* values[] = {"5", "kestrum-server", target.conninfo.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, /*expand_dbname=*/1);
  if (conn && PQstatus(conn) == CONNECTION_OK) return conn;
  if (error) {
    std::string why = conn ? PQerrorMessage(conn) : "out of memory";
    while (!why.empty() && why.back() == '\n') why.pop_back();
    *error = "cannot connect to " + target.description + ": " + why;
  }
  // A failed attempt still leaves an object to free, once its message is copied; null is accepted.
  PQfinish(conn);
  return nullptr;
}

}  // namespace

bool looks_like_postgres(const std::string& database) {
  return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0 ||
         database.find('=') != std::string::npos;
}

std::optional<PostgresTarget> parse_postgres_target(const std::string& conninfo,
                                                    std::string* error) {
  char* why = nullptr;
  // Fills in no defaults, so a password set in PGPASSWORD does not appear among the options and is
  // not refused.
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &why);
  if (!options) {
    std::string text = why ? why : "out of memory";
    PQfreemem(why);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (error) *error = "not a PostgreSQL connection string: " + text;
    return std::nullopt;
  }
  std::string description = "postgresql";
  bool password = false;
  for (const PQconninfoOption* o = options; o->keyword; ++o) {
    // An empty value counts as not given: "host=db user=" is described as "postgresql host=db".
    if (!o->val || !*o->val) continue;
    const std::string key = o->keyword;
    if (key == "password") password = true;
    if (key == "host" || key == "hostaddr" || key == "port" || key == "dbname" || key == "user") {
      description += " " + key + "=" + o->val;
    }
  }
  PQconninfoFree(options);
  if (password) {
    // The command line shows in the process list and the shell's history.
    if (error) {
      *error =
          "the connection string holds a password; give it in ~/.pgpass, PGPASSFILE or "
          "PGPASSWORD instead";
    }
    return std::nullopt;
  }
  return PostgresTarget{conninfo, description};
}

std::unique_ptr<Connection> open_postgres(const PostgresTarget& target, std::string* error) {
  PGconn* conn = connect(target, error);
  if (!conn) return nullptr;
  // Owns conn from here on, so the early return below closes it.
  auto connection = std::make_unique<PgConnection>(conn);
  // Text compares byte for byte, as SQLite's do, whatever the database's locale; times
  // are the server's own numbers, so the session's time zone does not matter.
  if (!connection->exec("SET client_encoding = 'UTF8'") ||
      !connection->exec("SET client_min_messages = warning")) {
    if (error) *error = connection->last_error();
    return nullptr;
  }
  return connection;
}

std::shared_ptr<Database> postgres_database(const PostgresTarget& target, size_t limit) {
  // The lambda copies target because it outlives this call. Its bool, which lets SQLite's opener
  // create the file, has no meaning for a server.
  return std::make_shared<Database>(
      Dialect::kPostgres,
      [target](std::string* error, bool) { return open_postgres(target, error); }, limit,
      target.description);
}

bool notify(Connection& connection, const std::string& channel, const std::string& payload) {
  // The function is used because the NOTIFY statement takes no parameters.
  Statement st(connection, "SELECT pg_notify(?, ?)");
  return st.bind(1, channel).bind(2, payload).run();
}

PostgresListener::PostgresListener(PostgresTarget target, std::string channel)
    : target_(std::move(target)), channel_(std::move(channel)) {}

PostgresListener::~PostgresListener() {
  PQfinish(conn_);
}

bool PostgresListener::connect() {
  PQfinish(conn_);
  conn_ = db::connect(target_, nullptr);
  if (!conn_) return false;
  // LISTEN takes no parameters either, so the name is quoted into the SQL. Quoting also keeps its
  // case, matching pg_notify(), which does not fold it.
  char* quoted = PQescapeIdentifier(conn_, channel_.c_str(), channel_.size());
  if (!quoted) return false;
  const std::string sql = std::string("LISTEN ") + quoted;
  PQfreemem(quoted);
  Result result(PQexec(conn_, sql.c_str()));
  // A connection that listens to nothing would never wake the caller; with conn_ null the next
  // wait() tries again.
  if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
    PQfinish(conn_);
    conn_ = nullptr;
    return false;
  }
  return true;
}

bool PostgresListener::wait(std::chrono::milliseconds timeout, std::vector<std::string>* payloads) {
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    // Whatever was sent while we were away is in the outbox: say so once we listen again.
    if (connect()) return true;
    // Keeps a caller that loops on wait() from spinning while the database is down.
    std::this_thread::sleep_for(timeout);
    return false;
  }
  pollfd fd{PQsocket(conn_), POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
  if (!PQconsumeInput(conn_)) return false;
  bool any = false;
  // Readable bytes need not be a notification, so any turns true only when one is taken out. libpq
  // allocates each one and leaves freeing it to the caller.
  while (PGnotify* n = PQnotifies(conn_)) {
    any = true;
    if (payloads && n->extra) payloads->emplace_back(n->extra);
    PQfreemem(n);
  }
  return any;
}

}  // namespace kestrum::server::db
