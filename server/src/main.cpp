// kestrum-server: serves the app's endpoints, or runs one admin command on the data folder.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "auth/password.h"
#include "cli/admin_commands.h"
#include "cli/command_line.h"
#include "cli/data_folder.h"
#include "cli/serve.h"
#include "cli/transfer.h"
#include "push/push_admin.h"

using namespace kestrum::server;

namespace {

// Opens the folder for an admin command, or reports why it cannot.
template <typename Command>
int with_data(const ServeOptions& where, Command command) {
  // Opening comes first, so a folder that cannot be opened ends the run with status 1 and the
  // command never starts.
  std::string error;
  DataFolder data = DataFolder::open(where.data_folder, &error, where.database, 2);
  if (!data) {
    std::cerr << "kestrum-server: " << error << "\n";
    return 1;
  }
  // The command's own result becomes the exit status. `data` is a local, so nothing the command
  // takes from it may outlive this call.
  return command(data, AdminIo{std::cout, std::cerr});
}

// The same, for commands that need only the store.
template <typename Command>
int with_store(const ServeOptions& where, Command command) {
  // Wraps the command so that with_data does the opening and error reporting; the store belongs to
  // `data` and is lent only for the call.
  return with_data(where, [&](DataFolder& data, AdminIo io) { return command(*data.store, io); });
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the command line is parsed, so a failed start gives status 1 whatever the
  // arguments were.
  if (!PasswordHasher::init()) {
    std::fprintf(stderr, "kestrum-server: libsodium cannot start\n");
    return 1;
  }
  const CommandLineOutcome outcome =
      parse_command_line(std::vector<std::string>(argv, argv + argc), default_data_folder());
  // The parser has already settled the text, its stream and the exit code; nothing is opened on
  // this path.
  if (outcome.action == CommandLineOutcome::Action::kExit) {
    std::fputs(outcome.message.c_str(), outcome.message_to_stderr ? stderr : stdout);
    return outcome.exit_code;
  }
  // These references point into `outcome`, which lives until main returns. The lambdas below may
  // capture them because each one runs before its case returns.
  const CommandLine& line = outcome.command_line;
  const ServeOptions& folder = line.serve;
  const int ttl_hours = line.serve.push_options.ttl_hours;

  switch (line.command) {
    case AdminCommand::kServe:
      return serve(line.serve);
    case AdminCommand::kUserAdd: {
      std::string password;
      // The password is one line of standard input, which keeps it out of the argument list.
      // getline drops the line break, and at end of input the string stays empty and is passed on
      // as it is.
      std::getline(std::cin, password);
      return with_store(folder, [&](Store& store, AdminIo io) {
        return admin_user_add(store, line.email, line.name, line.role, password, io);
      });
    }
    case AdminCommand::kUserList:
      return with_store(folder,
                        [](Store& store, AdminIo io) { return admin_user_list(store, io); });
    case AdminCommand::kSignout:
      return with_store(
          folder, [&](Store& store, AdminIo io) { return admin_signout(store, line.user_id, io); });
    case AdminCommand::kRequiredVersion:
      return with_store(folder, [&](Store& store, AdminIo io) {
        return admin_version(store, line.required_version, io);
      });
    case AdminCommand::kCheckFlag:
      return with_store(folder, [&](Store& store, AdminIo io) {
        return admin_check_flag(store, line.check_flag, io);
      });
    case AdminCommand::kNotify: {
      SystemWallClock clock;
      return with_data(folder, [&](DataFolder& data, AdminIo io) {
        const int status = admin_notify(*data.store, clock, line.user_id, line.html, io);
        // The push follows only a notification that returned 0, and only when push is switched on.
        // Past this point the exit status is that of the push, so a non-zero status can come from
        // either step.
        if (status != 0 || !line.serve.push) return status;
        push::PushStore push_store(data.database);
        return push::admin_push(*data.store, push_store, clock, line.user_id,
                                push::kDefaultPushMessage, {}, ttl_hours, io);
      });
    }
    case AdminCommand::kPushDevices:
      return with_data(folder, [&](DataFolder& data, AdminIo io) {
        push::PushStore push_store(data.database);
        return push::admin_push_devices(push_store, io);
      });
    case AdminCommand::kPush: {
      SystemWallClock clock;
      return with_data(folder, [&](DataFolder& data, AdminIo io) {
        push::PushStore push_store(data.database);
        return push::admin_push(*data.store, push_store, clock, line.user_id, line.push_message,
                                line.push_fields, ttl_hours, io);
      });
    }
    case AdminCommand::kMigrate:
      return with_data(folder,
                       [](DataFolder& data, AdminIo io) { return admin_migrate(data, io); });
    case AdminCommand::kExport:
      return with_data(folder, [](DataFolder& data, AdminIo io) {
        // Standard output carries the export itself, so only the error stream is handed over for
        // messages. The bool turns into exit status 0 or 1.
        return export_data(data, std::cout, io.err) ? 0 : 1;
      });
    case AdminCommand::kImport:
      return with_data(folder, [](DataFolder& data, AdminIo io) {
        // The import is read from standard input, which leaves standard output free for its
        // messages.
        return import_data(data, std::cin, io.out, io.err) ? 0 : 1;
      });
    case AdminCommand::kOverview:
      return with_store(folder, [&](Store& store, AdminIo io) {
        return admin_overview(store, line.master_id, line.title, line.html, io);
      });
    case AdminCommand::kSamplePhotos:
      // Works on a photos folder alone, so no data folder is opened and the streams are passed
      // directly.
      return admin_sample_photos(line.photos_folder, AdminIo{std::cout, std::cerr});
  }
  // Each case above returns, so this is reached only by a command value that has no case.
  return 1;
}
