/*
 * Helpers that let a test start a desktop program and follow it from outside: they search PATH,
 * poll a log and scan /proc. wait_for_text and find_process_with_argument both read through
 * read_file, which gives an empty string for a file that cannot be opened. A log not yet created,
 * or a process that has just ended, therefore counts as no match and not as an error.
 */
#include "desktop_process.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace kestrum::testing {

std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    // An empty entry, as in "/usr/bin::/bin", is skipped; it would otherwise test "/name" in the
    // root folder.
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

bool wait_for_text(const std::string& path, const std::string& text, int64_t timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_file(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::optional<pid_t> find_process_with_argument(const std::string& program,
                                                const std::string& argument) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // argv as NUL-separated words.
    std::vector<std::string> args;
    std::stringstream words(read_file(entry.path() / "cmdline"));
    for (std::string w; std::getline(words, w, '\0');) args.push_back(w);
    // Only argv[0] is compared with the program, so a wrapper that carries the program's path as a
    // later argument is passed over.
    if (args.empty() || args.front() != program) continue;
    for (const auto& a : args) {
      if (a == argument) return static_cast<pid_t>(std::stol(pid));
    }
  }
  return std::nullopt;
}

}  // namespace kestrum::testing
