/*
 * Turns the exceptions of a CLI11 parse into fields of a CommandLineExit; a parse that succeeds
 * leaves `exit` untouched.
 */
#include "platform/command_line/command_line_exit.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>

namespace kestrum {

void CommandLineExit::usage_error(const std::string& program, const std::string& why,
                                  const std::string& usage) {
  action = Action::kExit;
  exit_code = kUsageExitCode;
  message = program + ": " + why + "\n" + usage;
  message_to_stderr = true;
}

bool parse_arguments(CLI::App& app, const std::vector<std::string>& args,
                     const std::string& program, CommandLineExit& exit) {
  // Skips the program's name; with an empty `args` both iterators are end(), which gives an empty
  // vector.
  std::vector<std::string> rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
  std::reverse(rest.begin(), rest.end());  // CLI11 takes the vector back to front
  // CLI::Success derives from CLI::ParseError, so its handler has to come first, or a request for
  // help would end as a usage error.
  try {
    app.parse(rest);
  } catch (const CLI::Success& done) {
    // Help or the version, written as CLI11 writes them.
    std::ostringstream text;
    exit.action = CommandLineExit::Action::kExit;
    exit.exit_code = app.exit(done, text, text);
    exit.message = text.str();
    return false;
  } catch (const CLI::ParseError& e) {
    exit.usage_error(program, e.what(), app.help());
    return false;
  }
  return true;
}

}  // namespace kestrum
