// `kestrum`: the app in a desktop window; `kestrum --driver`: the app driven by JSON lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/desktop/desktop_program.h"
#include "app/driver_program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  const kestrum::OptionsOutcome outcome =
      kestrum::parse_options(args, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (outcome.action == kestrum::OptionsOutcome::Action::kExit) {
    std::fputs(outcome.message.c_str(), outcome.message_to_stderr ? stderr : stdout);
    return outcome.exit_code;
  }
  return outcome.options.driver ? kestrum::run_driver_program(outcome.options)
                                : kestrum::run_desktop_program(outcome.options);
}
