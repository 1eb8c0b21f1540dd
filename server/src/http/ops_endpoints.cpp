// The operator's paths: whether the server can serve, and its counters.
#include "http/service.h"

namespace kestrum::server {

std::optional<Reply> Service::operations(std::string_view path) {
  if (path == "/healthz") {
    // Serving needs the database above all; a server without it answers nothing useful.
    if (context_.store.healthy()) return Reply{200, "text/plain; charset=utf-8", "ok\n"};
    return Reply{503, "text/plain; charset=utf-8", "database unavailable\n"};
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
