// Any bytes as the server's arguments, cut at NUL as argv is. Parsing must end in a command
// or in a status and message, never abort or throw, give the same answer twice, and keep
// what it promises: usage errors on stderr with status 2 and the usage, checked values
// inside their bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"

using kestrum::server::AdminCommand;
using kestrum::server::CommandLine;
using kestrum::server::CommandLineOutcome;

namespace {

constexpr const char* kDefaultFolder = "/var/lib/kestrum-server";

bool same(const CommandLine& a, const CommandLine& b) {
  return a.command == b.command && a.serve.data_folder == b.serve.data_folder &&
         a.serve.listen == b.serve.listen && a.serve.public_url == b.serve.public_url &&
         a.serve.push == b.serve.push && a.email == b.email && a.name == b.name &&
         a.role == b.role && a.user_id == b.user_id && a.master_id == b.master_id &&
         a.required_version == b.required_version && a.check_flag == b.check_flag &&
         a.title == b.title && a.html == b.html && a.push_message == b.push_message &&
         a.push_fields == b.push_fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"kestrum-server"};
  args.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  const CommandLineOutcome outcome = kestrum::server::parse_command_line(args, kDefaultFolder);
  const CommandLineOutcome again = kestrum::server::parse_command_line(args, kDefaultFolder);
  if (outcome.action != again.action || outcome.exit_code != again.exit_code ||
      outcome.message != again.message || !same(outcome.command_line, again.command_line))
    __builtin_trap();

  if (outcome.action == CommandLineOutcome::Action::kExit) {
    if (outcome.message.empty()) __builtin_trap();
    if (outcome.message_to_stderr != (outcome.exit_code == 2)) __builtin_trap();
    if (!outcome.message_to_stderr && outcome.exit_code != 0) __builtin_trap();
    if (outcome.message_to_stderr && (outcome.message.rfind("kestrum-server: ", 0) != 0 ||
                                      outcome.message.find("Usage:") == std::string::npos))
      __builtin_trap();
    return 0;
  }
  const CommandLine& line = outcome.command_line;
  const auto& push = line.serve.push_options;
  if (push.wait_seconds < 1 || push.wait_seconds > 300) __builtin_trap();
  if (push.ttl_hours < 1 || push.ttl_hours > 24 * 30) __builtin_trap();
  if (line.command == AdminCommand::kCheckFlag && line.check_flag != "yes" &&
      line.check_flag != "no")
    __builtin_trap();
  if (line.serve.data_folder != kDefaultFolder) {
    // Only --data changes the folder.
    bool named = false;
    for (const auto& arg : args) named = named || arg.rfind("--data", 0) == 0;
    if (!named) __builtin_trap();
  }
  return 0;
}
