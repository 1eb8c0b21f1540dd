#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::test_support {

// A program started for a test, with its stdin and stdout on pipes and its stderr in a
// file (so a chatty child never blocks on a full pipe) or, with no file named, the test's own.
// Ended and reaped on destruction.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False (with `error()` set) when the program could not be started.
  bool start(const std::vector<std::string>& argv, const std::string& stderr_path = {});
  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }

  bool write_line(const std::string& line);
  bool write(std::string_view data);
  // One line of stdout without its newline; none on time-out or end of output.
  std::optional<std::string> read_line(int64_t timeout_ms);
  // Closes stdin so that a program reading it sees the end.
  void close_stdin();
  // Everything the child still writes to stdout until it closes it, or until `timeout_ms`.
  std::string read_to_end(int64_t timeout_ms);

  // Waits for the exit; sends SIGTERM after `grace_ms` and SIGKILL 5 s later if needed.
  // The exit status, or -1 when killed by a signal.
  int stop(int64_t grace_ms);
  // SIGKILL at once, as a crash or a power cut ends a program, and reaps it.
  void kill_now();
  // SIGSTOP and SIGCONT: a stopped program keeps its sockets, so connections to it are
  // accepted by the system and never answered until it goes on.
  bool pause();
  bool resume();

 private:
  pid_t pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  std::string buffer_;
  std::string error_;
};

// Runs a program to its end; its exit status, or -1 when it could not run or was killed.
int run_to_end(const std::vector<std::string>& argv, const std::string& output_path);

}  // namespace kestrum::test_support
