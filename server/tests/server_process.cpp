#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace kestrum::server::testing {
namespace {

std::vector<char*> argv_of(const std::vector<std::string>& args, std::vector<std::string>& keep) {
  keep.assign(1, server_binary());
  for (const auto& a : args) keep.push_back(a);
  std::vector<char*> argv;
  argv.reserve(keep.size() + 1);
  for (auto& a : keep) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

int wait_status(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Spawns with stdout (and optionally stdin) on pipes; stderr stays the test's.
pid_t spawn(const std::vector<std::string>& args, int* out_read, int* in_write) {
  int out[2], in[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  std::vector<std::string> keep;
  auto argv = argv_of(args, keep);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(in[0]);
  *out_read = out[0];
  if (in_write) {
    *in_write = in[1];
  } else {
    ::close(in[1]);
  }
  return pid;
}

}  // namespace

std::string server_binary() {
  return KESTRUM_SERVER_BINARY;
}

ServerProcess::~ServerProcess() {
  stop();
}

bool ServerProcess::start(const std::vector<std::string>& args) {
  pid_ = spawn(args, &out_, nullptr);
  return pid_ > 0;
}

std::optional<std::string> ServerProcess::read_line(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || out_ < 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

int ServerProcess::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  const int status = wait_status(pid_);
  pid_ = -1;
  if (out_ >= 0) ::close(out_);
  out_ = -1;
  return status;
}

RunResult run_server_command(const std::vector<std::string>& args, const std::string& input) {
  int out = -1, in = -1;
  const pid_t pid = spawn(args, &out, &in);
  RunResult result;
  if (pid <= 0) return result;
  // A command that does not read its input simply leaves it unread.
  [[maybe_unused]] const ssize_t written = ::write(in, input.data(), input.size());
  ::close(in);
  char buffer[4096];
  for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;) {
    result.out.append(buffer, static_cast<size_t>(n));
  }
  ::close(out);
  result.status = wait_status(pid);
  return result;
}

}  // namespace kestrum::server::testing
