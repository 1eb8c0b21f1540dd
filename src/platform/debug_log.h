#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

// A sink of plain debug lines: no levels, no time stamps. Lines often carry text from
// outside (server answers, feed values, stored values), so every sink writes each line as
// exactly one line: its control characters become visible escapes on the way in.
class DebugLog {
 public:
  virtual ~DebugLog() = default;
  void write(std::string_view line) { write_line(escape_controls(line)); }
  // A line a person must see even when debug lines are kept out of sight (the desktop
  // writes them to a file): what the app cannot do this run. Every sink keeps it as a
  // debug line too.
  void notice(std::string_view line) { notice_line(escape_controls(line)); }

  // The text with line feed, carriage return and tab as "\n", "\r" and "\t", every other
  // C0 control, DEL and any byte outside well-formed UTF-8 as "\xNN", each C1 control as
  // "\uNNNN", and the backslash itself as "\\", so that an escape cannot be faked. Other
  // text stays exactly as it is.
  static std::string escape_controls(std::string_view text);

 protected:
  // One line with no control character in it.
  virtual void write_line(std::string_view line) = 0;
  virtual void notice_line(std::string_view line) { write_line(line); }
};

class StderrLog final : public DebugLog {
 protected:
  void write_line(std::string_view line) override;
};

// Keeps every line, for tests and the driver's `log` command.
class CollectingLog final : public DebugLog {
 public:
  std::vector<std::string> lines() const;
  // The lines written since the previous call.
  std::vector<std::string> take_new();
  void clear();

 protected:
  void write_line(std::string_view line) override;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  size_t taken_ = 0;
};

}  // namespace kestrum
