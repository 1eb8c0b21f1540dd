#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrum::testing {

// The full path of a program on $PATH, if there is one.
std::optional<std::string> find_program(const std::string& name);
// The whole file, or empty.
std::string read_file(const std::string& path);
// Polls a file until it contains `text`, in real time.
bool wait_for_text(const std::string& path, const std::string& text, int64_t timeout_ms);
// The process running `program` with `argument` among its arguments, found through /proc
// (the program runs under a wrapper such as xvfb-run, whose child it is).
std::optional<pid_t> find_process_with_argument(const std::string& program,
                                                const std::string& argument);

}  // namespace kestrum::testing
