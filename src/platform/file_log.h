#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "platform/debug_log.h"

namespace kestrum {

// The desktop's debug lines: each with its local time, in a log file kept to a bounded
// size (the previous file is kept once, as "<name>.1"), and also on stderr when asked.
// Notices always reach stderr as well.
class FileLog final : public DebugLog {
 public:
  enum class Echo { kNone, kStderr };
  static constexpr uintmax_t kDefaultMaxBytes = 1 << 20;

  // Creates the folder when missing. Without a file it still echoes as asked.
  FileLog(std::filesystem::path file, Echo echo, uintmax_t max_bytes = kDefaultMaxBytes);
  ~FileLog() override;
  FileLog(const FileLog&) = delete;
  FileLog& operator=(const FileLog&) = delete;

  const std::filesystem::path& path() const { return path_; }

 protected:
  void write_line(std::string_view line) override;
  void notice_line(std::string_view line) override;

 private:
  void open();
  void rotate();

  std::filesystem::path path_;
  Echo echo_;
  uintmax_t max_bytes_;
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  uintmax_t size_ = 0;
};

}  // namespace kestrum
