// The operator's paths: whether the server can serve, and its counters.
#include "http/service.h"

namespace kestrum::server {

std::optional<Reply> Service::operations(std::string_view path) {
  if (path == "/healthz") {
    // Serving needs the database above all; a server without it answers nothing useful.
    const bool up = context_.store.healthy();
    std::string body = up ? "ok\n" : "database unavailable\n";
    // Then which database this instance uses and how its pool stands.
    if (context_.database) {
      const db::PoolStats pool = context_.database->stats();
      body += "database: " + context_.database->description() + "\n";
      body += "pool: " + std::to_string(pool.in_use) + " in use, " + std::to_string(pool.idle) +
              " idle, limit " + (pool.limit ? std::to_string(pool.limit) : "none") + "\n";
      body += "statement errors: " + std::to_string(pool.statement_errors) + "\n";
    }
    return Reply{up ? 200 : 503, "text/plain; charset=utf-8", std::move(body)};
  }
  if (path == "/metrics" && context_.metrics) {
    const auto files = context_.photos.entries();
    int64_t photos = files ? 0 : -1;
    if (files)
      for (const auto& file : *files) photos += file.unfinished ? 0 : 1;
    return Reply{200, "text/plain; version=0.0.4; charset=utf-8",
                 context_.metrics->render(photos, context_.store.healthy())};
  }
  return std::nullopt;
}

}  // namespace kestrum::server
