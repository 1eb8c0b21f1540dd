/*
 * Counts requests and server events in memory and writes them out as Prometheus text. A request's
 * path is first reduced to a label, then its count and its latency are updated together under one
 * mutex. Events bypass that mutex: they are atomic counters indexed by the enum's value. Rendering
 * reads both kinds, then adds the pool's figures when a database has been set, and two values the
 * caller measured.
 */
#include "ops/metrics.h"

#include <cstdio>

namespace kestrum::server {
namespace {

constexpr std::string_view kPrefix = "/kestrum/";

std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", value);
  return buffer;
}

// Writes the two header lines that precede a family's samples, so call it once per name, before
// them. The help text goes in unescaped and must hold no line break or backslash.
void family(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

}  // namespace

Metrics::Metrics(std::set<std::string, std::less<>> endpoints) : endpoints_(std::move(endpoints)) {}

// Reads only the constant endpoint set, so it needs no lock. "/healthz" gives "healthz",
// "/kestrum/photos/x.jpg" gives "photos", and a name under the prefix that is not in the set gives
// "other".
std::string Metrics::endpoint_label(std::string_view path) const {
  if (path == "/healthz" || path == "/metrics") return std::string(path.substr(1));
  // The 9 is the length of "/push/v1/". Taking substr from 0 merely shortens on a shorter path, so
  // no length check is needed.
  if (path.substr(0, 9) == "/push/v1/") return "push";
  if (path.substr(0, kPrefix.size()) != kPrefix) return "other";
  const std::string_view name = path.substr(kPrefix.size());
  if (name.substr(0, 7) == "photos/") return "photos";
  // The name must match whole: a listed endpoint with anything after it counts as "other".
  return endpoints_.count(name) ? std::string(name) : "other";
}

void Metrics::record_request(std::string_view path, int status, double seconds) {
  // Worked out before the lock is taken, to keep the string building out of the locked section.
  std::string label = endpoint_label(path);
  std::lock_guard lock(mutex_);
  ++requests_[{std::move(label), status}];
  // Buckets are cumulative, as the format requires: 0.03 s raises the seven from 0.05 to 10. A
  // request of 12 s raises none of them and shows only in the total count.
  for (size_t i = 0; i < kBuckets.size(); ++i)
    if (seconds <= kBuckets[i]) ++bucket_counts_[i];
  ++latency_count_;
  latency_sum_ += seconds;
}

void Metrics::count(ServerEvent event) {
  // Relaxed order is enough because no other data depends on these counters. The array has one
  // slot per enumerator, so a new event needs a larger array as well as a line in render().
  events_[static_cast<size_t>(event)].fetch_add(1, std::memory_order_relaxed);
}

std::string Metrics::render(int64_t photos_on_disk, bool database_ok) const {
  std::string out;
  {
    // Held across both families, so that buckets, sum and count describe the same requests;
    // released before the database is asked for its figures.
    std::lock_guard lock(mutex_);
    family(out, "kestrum_http_requests_total", "counter",
           "Requests answered, by endpoint and status.");
    for (const auto& [key, n] : requests_) {
      out += "kestrum_http_requests_total{endpoint=\"" + key.first + "\",status=\"" +
             std::to_string(key.second) + "\"} " + std::to_string(n) + "\n";
    }
    family(out, "kestrum_http_request_duration_seconds", "histogram",
           "Time from a request's head to its answer.");
    for (size_t i = 0; i < kBuckets.size(); ++i) {
      out += "kestrum_http_request_duration_seconds_bucket{le=\"" + number(kBuckets[i]) + "\"} " +
             std::to_string(bucket_counts_[i]) + "\n";
    }
    // The +Inf bucket takes in every request, so it is the total count and must equal the _count
    // line below.
    out += "kestrum_http_request_duration_seconds_bucket{le=\"+Inf\"} " +
           std::to_string(latency_count_) + "\n";
    out += "kestrum_http_request_duration_seconds_sum " + number(latency_sum_) + "\n";
    out += "kestrum_http_request_duration_seconds_count " + std::to_string(latency_count_) + "\n";
  }
  // Loads each counter separately, so two event totals in one answer may be moments apart.
  const auto event = [&](const char* name, const char* help, ServerEvent e) {
    family(out, name, "counter", help);
    out += std::string(name) + " " +
           std::to_string(events_[static_cast<size_t>(e)].load(std::memory_order_relaxed)) + "\n";
  };
  event("kestrum_uploads_stored_total", "Photo uploads stored (recognised retries included).",
        ServerEvent::kUploadStored);
  event("kestrum_uploads_refused_total", "Photo uploads refused.", ServerEvent::kUploadRefused);
  event("kestrum_logins_total", "Sign-ins accepted.", ServerEvent::kLogin);
  event("kestrum_login_failures_total", "Sign-ins refused, lock-outs included.",
        ServerEvent::kLoginFailure);
  event("kestrum_login_lockouts_total", "Sign-ins refused because the address is locked out.",
        ServerEvent::kLockout);
  event("kestrum_database_errors_total", "Writes the database refused.",
        ServerEvent::kDatabaseError);
  // With no database set, these families are left out altogether instead of being reported as
  // zero.
  if (database_) {
    // Taken once, so the lines below come from a single call to stats().
    const db::PoolStats pool = database_->stats();
    const bool postgres = database_->dialect() == db::Dialect::kPostgres;
    // The value carries nothing; the back end is told by the label.
    family(out, "kestrum_database_info", "gauge", "The database back end, always 1.");
    out += std::string("kestrum_database_info{backend=\"") + (postgres ? "postgresql" : "sqlite") +
           "\"} 1\n";
    family(out, "kestrum_database_connections", "gauge", "Pooled connections, by state.");
    out += "kestrum_database_connections{state=\"in_use\"} " + std::to_string(pool.in_use) + "\n";
    out += "kestrum_database_connections{state=\"idle\"} " + std::to_string(pool.idle) + "\n";
    family(out, "kestrum_database_connections_max", "gauge",
           "The pool's limit on connections; 0 for none.");
    out += "kestrum_database_connections_max " + std::to_string(pool.limit) + "\n";
    const auto counter = [&](const char* name, const char* help, uint64_t value) {
      family(out, name, "counter", help);
      out += std::string(name) + " " + std::to_string(value) + "\n";
    };
    counter("kestrum_database_connections_opened_total", "Connections opened.", pool.opened);
    counter("kestrum_database_connect_failures_total", "Connections that could not be opened.",
            pool.open_failures);
    counter("kestrum_database_statement_errors_total", "Statements the database failed.",
            pool.statement_errors);
    counter("kestrum_database_retries_total",
            "Transactions run again after losing to a concurrent one.", pool.retries);
  }
  family(out, "kestrum_photos_on_disk", "gauge", "Photos kept (files, or rows with PostgreSQL).");
  out += "kestrum_photos_on_disk " + std::to_string(photos_on_disk) + "\n";
  family(out, "kestrum_database_up", "gauge", "1 when the database answers.");
  out += std::string("kestrum_database_up ") + (database_ok ? "1" : "0") + "\n";
  return out;
}

}  // namespace kestrum::server
