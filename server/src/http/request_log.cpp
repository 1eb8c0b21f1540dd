/*
 * Formats one finished request as a single line of text, escaping and shortening the parts that
 * come from the client, and leaves the writing to the caller.
 */
#include "http/request_log.h"

#include <cstdio>
#include <ctime>

namespace kestrum::server {
namespace {

// `limit` counts input bytes, so the output can be longer: an escaped byte takes four characters.
// The backslash is escaped too, otherwise a literal "\x0a" in a path would look like an escaped
// line break. Bytes from 0x80 up pass unchanged.
void append_printable(std::string& out, std::string_view text, size_t limit) {
  for (const char c : text.substr(0, limit)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || byte == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  if (text.size() > limit) out += "...";
}

}  // namespace

std::string log_time(int64_t wall_ms) {
  const std::time_t seconds = static_cast<std::time_t>(wall_ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(wall_ms % 1000));
  return buffer;
}

std::string request_log_line(const RequestRecord& record) {
  // Without a "?" find gives npos, and substr then keeps the whole path.
  const std::string_view path = record.path.substr(0, record.path.find('?'));
  std::string line = log_time(record.wall_ms);
  line += record.status >= 500 ? " error " : " info ";
  append_printable(line, record.method, 16);
  line.push_back(' ');
  append_printable(line, path, kMaxLoggedPathBytes);
  char latency[32];
  std::snprintf(latency, sizeof latency, " %.1fms", record.seconds * 1000);
  line += " " + std::to_string(record.status) + " " + std::to_string(record.body_bytes) + latency;
  return line;
}

}  // namespace kestrum::server
