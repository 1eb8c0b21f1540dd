#include "server_process.h"

namespace kestrum::server::testing {
namespace {

std::vector<std::string> server_argv(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {server_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Long enough for any admin command; a hung one fails the test instead of hanging it.
constexpr int64_t kCommandTimeoutMs = 60000;

}  // namespace

std::string server_binary() {
  return KESTRUM_SERVER_BINARY;
}

ServerProcess::~ServerProcess() {
  stop();
}

// Stderr stays the test's, so the server's request log shows in a failing test's output.
bool ServerProcess::start(const std::vector<std::string>& args) {
  return process_.start(server_argv(args));
}

std::optional<std::string> ServerProcess::read_line(int timeout_ms) {
  return process_.read_line(timeout_ms);
}

int ServerProcess::stop() {
  if (!process_.running()) return -1;
  return process_.stop(0);  // SIGTERM at once
}

RunResult run_server_command(const std::vector<std::string>& args, const std::string& input) {
  test_support::ChildProcess command;
  RunResult result;
  if (!command.start(server_argv(args))) return result;
  // A command that does not read its input simply leaves it unread.
  command.write(input);
  command.close_stdin();
  result.out = command.read_to_end(kCommandTimeoutMs);
  result.status = command.stop(kCommandTimeoutMs);
  return result;
}

}  // namespace kestrum::server::testing
