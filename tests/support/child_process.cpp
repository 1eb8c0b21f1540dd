/*
 * Runs programs for tests with posix_spawn and talks to them over pipes. start() keeps the write
 * end of the child's stdin and the read end of its stdout; write() feeds the one, and read_line()
 * collects bytes from the other in buffer_ until a line is complete. stop() closes stdin, waits,
 * sends stronger signals if needed and reaps the child; kill_now() and the destructor both end in
 * it. A pid or descriptor of -1 means there is none, and the methods test for that before use.
 * run_to_end() needs no object and sends all output to a file.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace kestrum::test_support {

namespace {

int64_t now_ms() {
  // The steady clock keeps deadlines right when the system time is changed.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The pointers lead into the strings of `argv`, which must outlive the result. The closing nullptr
// is how the spawned program's argument list ends.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Waits up to `timeout_ms` for the child to exit; its status, or none while it still runs.
std::optional<int> wait_exit(pid_t pid, int64_t timeout_ms) {
  const int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // A program that exits with 3 gives 3; one ended by a signal has no exit code and gives -1.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0 && errno != EINTR) return -1;
    // Tested after waitpid, so a time-out of 0 still takes one look at the child.
    if (now_ms() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

ChildProcess::~ChildProcess() {
  // No grace: unless the child has already exited, SIGTERM follows at once.
  stop(0);
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& stderr_path) {
  int in_pipe[2];
  int out_pipe[2];
  // O_CLOEXEC keeps the original pipe ends out of the child, while the dup2 copies on 0 and 1 stay
  // open. Without it the child would hold the write end of its own stdin and never see the end of
  // it.
  if (pipe2(in_pipe, O_CLOEXEC) != 0) return error_ = strerror(errno), false;
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    close(in_pipe[0]);
    close(in_pipe[1]);
    return error_ = strerror(errno), false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  if (!stderr_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
  }
  auto args = c_argv(argv);
  pid_t pid = -1;
  // No PATH search takes place, so argv[0] has to be a path. The error comes back as the result,
  // not in errno.
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies. If the parent kept out_pipe[1] open, reading would never reach
  // the end of the output.
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (rc != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    error_ = argv[0] + ": " + strerror(rc);
    return false;
  }
  // A child that dies must not take the test down with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  pid_ = pid;
  in_fd_ = in_pipe[1];
  out_fd_ = out_pipe[0];
  return true;
}

bool ChildProcess::write_line(const std::string& line) {
  return write(line + "\n");
}

bool ChildProcess::write(std::string_view data) {
  if (in_fd_ < 0) return false;
  size_t done = 0;
  // A pipe may take only part of the data, so the rest is offered again from `done`.
  while (done < data.size()) {
    const ssize_t n = ::write(in_fd_, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // SIGPIPE is ignored since start(), so a child that is gone shows up here as a failed write.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::optional<std::string> ChildProcess::read_line(int64_t timeout_ms) {
  const int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    // The buffer comes before the pipe and the deadline. If one read brings "a\nb\nc", this call
    // returns "a", the next returns "b" even with a time-out of 0, and "c" waits for its newline.
    if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    if (out_fd_ < 0) return std::nullopt;
    const int64_t left = deadline - now_ms();
    if (left <= 0) return std::nullopt;
    pollfd p{out_fd_, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = read(out_fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // End of output or a read error. The next round finds no full line and no descriptor, and
      // returns none.
      close(out_fd_);
      out_fd_ = -1;
      continue;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

std::string ChildProcess::read_to_end(int64_t timeout_ms) {
  // One deadline covers all the lines, so a child that keeps writing cannot stretch the wait.
  const int64_t deadline = now_ms() + timeout_ms;
  std::string out;
  while (auto line = read_line(std::max<int64_t>(0, deadline - now_ms()))) out += *line + "\n";
  // A last line without its newline.
  out += buffer_;
  buffer_.clear();
  return out;
}

void ChildProcess::close_stdin() {
  if (in_fd_ >= 0) close(in_fd_);
  in_fd_ = -1;
}

int ChildProcess::stop(int64_t grace_ms) {
  // Closed first, so that a program that reads its input to the end can leave by itself within the
  // grace time.
  close_stdin();
  int status = -1;
  if (pid_ > 0) {
    auto exited = wait_exit(pid_, grace_ms);
    if (!exited) {
      kill(pid_, SIGTERM);
      exited = wait_exit(pid_, 5000);
    }
    if (!exited) {
      kill(pid_, SIGKILL);
      exited = wait_exit(pid_, 5000);
    }
    status = exited.value_or(-1);
    // Once reaped, the pid may be given to another process; forgetting it keeps a second stop() or
    // the destructor from signalling that one.
    pid_ = -1;
  }
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
  return status;
}

bool ChildProcess::pause() {
  // The check on pid_ matters: kill() with -1 would signal every process the test is allowed to
  // signal.
  return pid_ > 0 && kill(pid_, SIGSTOP) == 0;
}

bool ChildProcess::resume() {
  return pid_ > 0 && kill(pid_, SIGCONT) == 0;
}

void ChildProcess::kill_now() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  // The signal needs no grace; the 5 s only bound the wait for the exit to be seen and reaped.
  stop(5000);
}

int run_to_end(const std::vector<std::string>& argv, const std::string& output_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A program that reads its input sees the end at once instead of waiting on the test's own
  // stdin.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Actions run in the order they were added, so stdout already leads to the file when stderr is
  // made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  auto args = c_argv(argv);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  if (auto exited = wait_exit(pid, 60000)) return *exited;
  kill(pid, SIGKILL);
  // Reaps the killed program after its 60 s have run out.
  wait_exit(pid, 5000);
  return -1;
}

}  // namespace kestrum::test_support
