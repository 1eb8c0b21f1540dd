/*
 * Escapes text one UTF-8 sequence at a time before it reaches a sink, which then stores or prints
 * a finished line. The collecting sink guards its lines and its read position with one mutex,
 * because the two must change together.
 */
#include "platform/debug_log.h"

#include <cstdio>

#include "platform/utf8.h"

namespace kestrum {

namespace {

void append_hex(std::string& out, const char* prefix, unsigned value, int digits) {
  // Holds a two-character prefix, up to eight hex digits of a 32-bit value and the terminator, 11
  // bytes in all.
  char buf[12];
  std::snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, value);
  out += buf;
}

}  // namespace

std::string DebugLog::escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    const size_t n = utf8_sequence(text.substr(i), &c);
    // Only this one byte is escaped and decoding resumes at the next, so well-formed text after a
    // bad byte survives.
    if (n == 0) {
      append_hex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
      ++i;
      continue;
    }
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          append_hex(out, "\\x", static_cast<unsigned>(c), 2);
        } else if (c >= 0x80 && c <= 0x9F) {
          append_hex(out, "\\u", static_cast<unsigned>(c), 4);
        } else {
          out.append(text.substr(i, n));
        }
    }
    i += n;
  }
  return out;
}

void StderrLog::write_line(std::string_view line) {
  // The explicit length is needed because a string_view need not end in a null character.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void CollectingLog::write_line(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
}

std::vector<std::string> CollectingLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> CollectingLog::take_new() {
  std::lock_guard lock(mutex_);
  // With five lines and taken_ at 3, this copies the last two. taken_ cannot pass the end, since
  // lines are only appended and clear() resets both.
  std::vector<std::string> out(lines_.begin() + static_cast<std::ptrdiff_t>(taken_), lines_.end());
  taken_ = lines_.size();
  return out;
}

void CollectingLog::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  taken_ = 0;
}

}  // namespace kestrum
