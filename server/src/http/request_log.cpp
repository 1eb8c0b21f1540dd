#include "http/request_log.h"

#include <cstdio>

namespace kestrum::server {
namespace {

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

std::string request_log_line(std::string_view method, std::string_view path, int status,
                             size_t body_bytes) {
  path = path.substr(0, path.find('?'));
  std::string line;
  append_printable(line, method, 16);
  line.push_back(' ');
  append_printable(line, path, kMaxLoggedPathBytes);
  line += " " + std::to_string(status) + " " + std::to_string(body_bytes);
  return line;
}

}  // namespace kestrum::server
