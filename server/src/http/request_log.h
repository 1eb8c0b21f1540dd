#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum::server {

// The longest path a log line keeps; the rest is cut off.
inline constexpr size_t kMaxLoggedPathBytes = 200;

struct RequestRecord {
  std::string_view method;
  std::string_view path;
  int status = 0;
  size_t body_bytes = 0;
  double seconds = 0;  // from the request's head to its answer
  int64_t wall_ms = 0;
};

// "TIME LEVEL METHOD PATH STATUS BYTES LATENCY" for the request log, e.g.
// "2026-12-25T16:20:01.123Z info GET /kestrum/list.php 200 512 1.2ms"; answers of 500 and
// above are at level "error". The path is the decoded one, so a client can smuggle in a
// line break ("%0A") or a query ("%3F"): the line ends before any "?" and shows control
// bytes as "\xNN", so a request never writes a line of its own nor a password into the log.
std::string request_log_line(const RequestRecord& record);
// "2026-12-25T16:20:01.123Z", UTC.
std::string log_time(int64_t wall_ms);

}  // namespace kestrum::server
