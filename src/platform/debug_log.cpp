#include "platform/debug_log.h"

#include <cstdio>

namespace kestrum {

void StderrLog::write(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void CollectingLog::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
}

std::vector<std::string> CollectingLog::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> CollectingLog::take_new() {
  std::lock_guard lock(mutex_);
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
