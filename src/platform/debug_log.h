#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

// A sink of plain debug lines: no levels, no time stamps.
class DebugLog {
 public:
  virtual ~DebugLog() = default;
  virtual void write(std::string_view line) = 0;
};

class StderrLog final : public DebugLog {
 public:
  void write(std::string_view line) override;
};

// Keeps every line, for tests and the driver's `log` command.
class CollectingLog final : public DebugLog {
 public:
  void write(std::string_view line) override;
  std::vector<std::string> lines() const;
  // The lines written since the previous call.
  std::vector<std::string> take_new();
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  size_t taken_ = 0;
};

}  // namespace kestrum
