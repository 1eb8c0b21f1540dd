#pragma once
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace kestrum {

// Where a command line leaves a program: run, or stop at once with a status and a message
// (help and the version on stdout with status 0, a usage error as one line and the usage on
// stderr with status 2). Each program's outcome adds what it runs with.
struct CommandLineExit {
  enum class Action { kRun, kExit };
  static constexpr int kUsageExitCode = 2;

  Action action = Action::kRun;
  int exit_code = 0;
  std::string message;
  bool message_to_stderr = false;

  // A usage error of `program`: "program: why", then the usage.
  void usage_error(const std::string& program, const std::string& why, const std::string& usage);
};

// Parses `args` (argv, the program's name first) with `app`. CLI11 reports help, the version
// and usage errors through exceptions; they end here, in `exit`, and the answer is false.
bool parse_arguments(CLI::App& app, const std::vector<std::string>& args,
                     const std::string& program, CommandLineExit& exit);

}  // namespace kestrum
