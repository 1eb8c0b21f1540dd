#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum::server {

// The longest path a log line keeps; the rest is cut off.
inline constexpr size_t kMaxLoggedPathBytes = 200;

// "METHOD PATH STATUS BYTES" for the request log. The path is the decoded one, so a
// client can smuggle in a line break ("%0A") or a query ("%3F"): the line ends before
// any "?" and shows control bytes as "\xNN", so a request never writes a line of its
// own nor a password into the log.
std::string request_log_line(std::string_view method, std::string_view path, int status,
                             size_t body_bytes);

}  // namespace kestrum::server
