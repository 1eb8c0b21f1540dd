/*
 * Appends time-stamped lines to a log file and starts a fresh one before a line would pass the
 * size limit. Echo, rotation and writing share one mutex, and size_ follows the file's length.
 * While the file cannot be opened, file_ is null and writing is skipped.
 */
#include "platform/file_log.h"

#include <chrono>
#include <ctime>
#include <string>
#include <system_error>

namespace kestrum {
namespace {

// "2026-12-25 16:20:01.123", local time.
std::string local_now() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  const std::time_t seconds = static_cast<std::time_t>(ms.count() / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms.count() % 1000));
  return buffer;
}

}  // namespace

FileLog::FileLog(std::filesystem::path file, Echo echo, uintmax_t max_bytes)
    : path_(std::move(file)), echo_(echo), max_bytes_(max_bytes) {
  open();
}

FileLog::~FileLog() {
  if (file_) std::fclose(file_);
}

void FileLog::open() {
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  file_ = std::fopen(path_.c_str(), "a");
  size_ = file_ ? std::filesystem::file_size(path_, ec) : 0;
  if (ec) size_ = 0;
}

void FileLog::rotate() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::error_code ec;
  // Replaces an older ".1". If renaming fails, open goes on appending to the same file.
  std::filesystem::rename(path_, path_.string() + ".1", ec);
  open();
}

void FileLog::notice_line(std::string_view line) {
  // With kStderr, write_line prints the line itself; printing here too would show it twice.
  if (echo_ != Echo::kStderr)
    std::fprintf(stderr, "kestrum: %.*s\n", static_cast<int>(line.size()), line.data());
  write_line(line);
}

void FileLog::write_line(std::string_view line) {
  const std::string stamped = local_now() + " " + std::string(line) + "\n";
  std::lock_guard lock(mutex_);
  if (echo_ == Echo::kStderr) std::fputs(stamped.c_str(), stderr);
  // An empty file is not rotated, so a line longer than the limit is still written. With a limit
  // of 100 and 90 bytes held, a 20-byte line rotates first.
  if (file_ && size_ > 0 && size_ + stamped.size() > max_bytes_) rotate();
  if (!file_) return;
  std::fwrite(stamped.data(), 1, stamped.size(), file_);
  std::fflush(file_);
  size_ += stamped.size();
}

}  // namespace kestrum
