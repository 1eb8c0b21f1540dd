#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/serve.h"
#include "platform/command_line/command_line_exit.h"

namespace kestrum::server {

// What the server is asked to do: serve, or run one admin command on the data folder.
enum class AdminCommand {
  kServe,
  kUserAdd,
  kUserList,
  kSignout,
  kRequiredVersion,
  kCheckFlag,
  kNotify,
  kPush,
  kPushDevices,
  kOverview,
  kSamplePhotos,
  kMigrate,
  kExport,
  kImport,
};

// The parsed command line. `serve` holds the data folder and the push options the admin
// commands use too; the other fields are the arguments of the command that takes them.
struct CommandLine {
  AdminCommand command = AdminCommand::kServe;
  ServeOptions serve;
  std::string email;
  std::string name;
  int role = 0;
  int64_t user_id = 0;
  int64_t master_id = 0;
  std::string required_version;
  std::string check_flag;
  std::string title;
  std::string html;
  std::string push_message;
  std::vector<std::string> push_fields;
  std::string photos_folder;
};

// Run the command, or stop at once with a status and a message: help and the version on
// stdout with status 0, a usage error as one line and the usage on stderr with status 2.
struct CommandLineOutcome : CommandLineExit {
  CommandLine command_line;
};

// `args` is argv, the program's name first. The data folder is `default_data_folder`
// unless --data names another.
CommandLineOutcome parse_command_line(const std::vector<std::string>& args,
                                      const std::string& default_data_folder);

}  // namespace kestrum::server
