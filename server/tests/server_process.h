#pragma once
#include "child_process.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrum::server::testing {

// The kestrum-server binary as a child process, its stdout read line by line.
class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool start(const std::vector<std::string>& args);
  // The next stdout line, or nothing after `timeout_ms` or at the end of output.
  std::optional<std::string> read_line(int timeout_ms);
  // SIGTERM, then the exit status (-1 when it did not end normally).
  int stop();
  // SIGKILL, with no chance to finish anything.
  void kill_now() { process_.kill_now(); }

 private:
  test_support::ChildProcess process_;
};

struct RunResult {
  int status = -1;
  std::string out;
};

// Runs the binary to its end with `input` on its stdin.
RunResult run_server_command(const std::vector<std::string>& args, const std::string& input = "");

// The binary under test.
std::string server_binary();

}  // namespace kestrum::server::testing
