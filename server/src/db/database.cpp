/*
 * Lends database connections to threads from a pool and runs statements and transactions on them.
 * A lease returns its connection when it ends, which wakes one waiting thread. Statement errors
 * are counted for the whole pool, failures to reach the database for each thread.
 */
#include "db/database.h"

#include <chrono>
#include <random>
#include <thread>

namespace kestrum::server::db {
namespace {

thread_local uint64_t unavailable_on_thread = 0;

// How long a thread waits for a pooled connection before the request fails.
constexpr auto kPoolWait = std::chrono::seconds(10);

}  // namespace

uint64_t unavailable_count() {
  return unavailable_on_thread;
}

void note_unavailable() {
  ++unavailable_on_thread;
}

// A failed prepare leaves a statement that does nothing: binds are skipped, and next_row() and
// run() return false. The column readers do not check for this, so call them only after next_row()
// returned true.
Statement::Statement(Connection& connection, const char* sql)
    : connection_(connection), prepared_(connection.prepare(sql)) {
  if (!prepared_) failed();
}

Statement::~Statement() {
  if (prepared_) prepared_->reset();
}

void Statement::failed() {
  failed_ = true;
  if (connection_.error_counter) ++*connection_.error_counter;
  if (connection_.broken()) note_unavailable();
}

Statement& Statement::bind(int index, std::string_view text) {
  // The first failure sticks and later binds are skipped, so a chain of binds can go unchecked
  // until run() or next_row() reports it.
  if (prepared_ && !failed_ && !prepared_->bind_text(index, text)) failed();
  return *this;
}

Statement& Statement::bind(int index, int64_t value) {
  if (prepared_ && !failed_ && !prepared_->bind_integer(index, value)) failed();
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (prepared_ && !failed_ && !prepared_->bind_null(index)) failed();
  return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
  if (prepared_ && !failed_ && !prepared_->bind_blob(index, bytes)) failed();
  return *this;
}

Statement& Statement::bind(int index, const std::optional<int64_t>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

bool Statement::next_row() {
  if (!prepared_ || failed_) return false;
  const Step step = prepared_->step();
  exhausted_ = step == Step::kDone;
  if (step == Step::kError) failed();
  return step == Step::kRow;
}

bool Statement::run() {
  if (!prepared_ || failed_) return false;
  Step step = prepared_->step();
  while (step == Step::kRow) step = prepared_->step();
  if (step == Step::kError) failed();
  return step == Step::kDone;
}

Database::Database(Dialect dialect, Opener opener, size_t limit, std::string description)
    : dialect_(dialect),
      opener_(std::move(opener)),
      limit_(limit),
      description_(std::move(description)) {}

Database::Lease::~Lease() {
  // Moving a lease empties its connection but not its database pointer, so the test of connection_
  // is what stops a second return.
  if (database_ && connection_) database_->give_back(std::move(connection_));
}

std::unique_ptr<Connection> Database::open(std::string* error, bool pooled) {
  auto connection = opener_(error, pooled);
  if (!connection) {
    ++open_failures_;
    return nullptr;
  }
  ++opened_;
  // Points into this Database, so a connection must not outlive it, even one from open_fresh().
  connection->error_counter = &statement_errors_;
  return connection;
}

Database::Lease Database::acquire() {
  std::unique_lock lock(mutex_);
  // Set once outside the loop, so being woken and finding nothing does not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + kPoolWait;
  for (;;) {
    while (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      // Idle connections are not part of in_use_, so a broken one can be dropped without adjusting
      // the count.
      idle_.pop_back();
      // The database may have dropped it while it was idle (a restart, a time-out).
      if (connection->broken()) continue;
      ++in_use_;
      return Lease(this, std::move(connection));
    }
    if (limit_ == 0 || in_use_ < limit_) break;
    if (!returned_.wait_until(lock, deadline,
                              [this] { return !idle_.empty() || in_use_ < limit_; })) {
      note_unavailable();
      return Lease(nullptr, nullptr);
    }
  }
  // The place is taken before the lock is released, so other threads cannot pass the limit during
  // the slow opening; if that fails, the place is given back and a waiter woken.
  ++in_use_;
  lock.unlock();
  auto connection = open(nullptr, true);
  if (!connection) {
    {
      std::lock_guard relock(mutex_);
      --in_use_;
    }
    returned_.notify_one();
    note_unavailable();
    return Lease(nullptr, nullptr);
  }
  return Lease(this, std::move(connection));
}

std::unique_ptr<Connection> Database::open_fresh(std::string* error) {
  return open(error, false);
}

void Database::give_back(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard lock(mutex_);
    --in_use_;
    // A broken connection is not kept, but its place is free, so the woken thread can open a new
    // one.
    if (!connection->broken()) idle_.push_back(std::move(connection));
  }
  returned_.notify_one();
}

// `body` can run up to kMaxAttempts times, so whatever it changes outside the database has to bear
// repeating.
bool Database::transact(const std::function<bool(Connection&)>& body) {
  for (int attempt = 1;; ++attempt) {
    auto c = acquire();
    if (!c) return false;
    if (!c->begin()) return false;
    if (body(*c) && c->exec("COMMIT")) return true;
    // Asked before the ROLLBACK, which is itself a statement and may change the answer.
    const bool again = c->conflicted() && attempt < kMaxAttempts;
    c->exec("ROLLBACK");
    if (!again) return false;
    ++retries_;
    // A short, growing pause lets the transaction that won finish first; drawn at random
    // within it, so that writers which collided do not all come back at the same moment
    // and collide again until their attempts run out.
    thread_local std::minstd_rand jitter{std::random_device{}()};
    // The upper bound doubles: 1 to 4 ms after the first attempt, 1 to 32 ms after the fourth; the
    // fifth is the last.
    std::uniform_int_distribution<int> pause_ms(1, 2 << attempt);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(jitter)));
  }
}

PoolStats Database::stats() const {
  PoolStats stats;
  {
    std::lock_guard lock(mutex_);
    stats.in_use = in_use_;
    stats.idle = idle_.size();
  }
  stats.limit = limit_;
  stats.opened = opened_;
  stats.open_failures = open_failures_;
  stats.statement_errors = statement_errors_;
  stats.retries = retries_;
  return stats;
}

}  // namespace kestrum::server::db
