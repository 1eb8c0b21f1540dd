// kestrum-server: serves the app's endpoints, or runs one admin command on the data folder.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "auth/password.h"
#include "build_config.h"
#include "cli/admin_commands.h"
#include "cli/data_folder.h"
#include "cli/serve.h"
#include "push/push_admin.h"

using namespace kestrum::server;

namespace {

// Opens the folder for an admin command, or reports why it cannot.
template <typename Command>
int with_store(const std::string& folder, Command command) {
  std::string error;
  DataFolder data = DataFolder::open(folder, &error);
  if (!data) {
    std::cerr << "kestrum-server: " << error << "\n";
    return 1;
  }
  return command(*data.store, AdminIo{std::cout, std::cerr});
}

// The same, for commands that need the whole folder.
template <typename Command>
int with_data(const std::string& folder, Command command) {
  std::string error;
  DataFolder data = DataFolder::open(folder, &error);
  if (!data) {
    std::cerr << "kestrum-server: " << error << "\n";
    return 1;
  }
  return command(data, AdminIo{std::cout, std::cerr});
}

}  // namespace

int main(int argc, char** argv) {
  if (!PasswordHasher::init()) {
    std::fprintf(stderr, "kestrum-server: libsodium cannot start\n");
    return 1;
  }
  CLI::App app{"kestrum-server: the Kestrum reference server and its admin commands",
               "kestrum-server"};
  app.set_version_flag("--version", std::string("kestrum-server ") + kestrum::build::kAppVersion,
                       "print the version and exit");
  app.require_subcommand(0, 1);
  app.fallthrough();

  ServeOptions serve_options;
  serve_options.data_folder = default_data_folder();
  app.add_option("--data", serve_options.data_folder,
                 "folder of the database and photos (created if missing)")
      ->capture_default_str();
  app.add_option("--listen", serve_options.listen, "HOST:PORT to listen on; port 0 picks one")
      ->capture_default_str();
  app.add_option("--public-url", serve_options.public_url,
                 "base of the photo addresses in feeds (default: from the address bound)");
  app.add_flag("--demo", serve_options.demo, "seed the demo data into an empty database");
  app.add_flag("--quiet", serve_options.quiet, "no request log on stderr");
  app.add_flag("--trust-proxy", serve_options.tuning.trust_proxy,
               "behind a reverse proxy: the client address is the first X-Forwarded-For hop");

  bool no_push = false;
  auto& push_options = serve_options.push_options;
  push_options.app_id = kestrum::build::kPushAppId;
  app.add_flag("--no-push", no_push,
               "no push gateway (404 under /push/v1/); with notify: queue no push");
  app.add_option("--push-app-id", push_options.app_id,
                 "the application id the push gateway accepts")
      ->capture_default_str();
  app.add_option("--push-wait-seconds", push_options.wait_seconds,
                 "how long a poll waits for a push before it answers 204")
      ->capture_default_str()
      ->check(CLI::Range(1, 300));
  app.add_option("--push-ttl-hours", push_options.ttl_hours, "how long an undelivered push is kept")
      ->capture_default_str()
      ->check(CLI::Range(1, 24 * 30));
  app.add_option("--push-max-waiting", push_options.max_waiting,
                 "waiting polls beyond which a poll answers 503")
      ->capture_default_str();

  auto* user = app.add_subcommand("user", "add or list users");
  user->require_subcommand(1);
  auto* user_add = user->add_subcommand(
      "add", "add a user; the password is read from the first line of standard input");
  std::string email, name;
  int role = 0;
  user_add->add_option("EMAIL", email, "sign-in e-mail address")->required();
  user_add->add_option("NAME", name, "the name the app shows")->required();
  user_add->add_option("ROLE", role, "1 moderator, 2 client, 3 crew")->required();
  auto* user_list = user->add_subcommand("list", "list the users");

  int64_t id = 0;
  std::string text, title;
  auto* signout = app.add_subcommand("signout", "sign a user out at the next start of the app");
  signout->add_option("USER_ID", id)->required();
  auto* version =
      app.add_subcommand("required-version", "set the app version the check endpoint reports");
  version->add_option("V", text)->required();
  auto* check_flag = app.add_subcommand("check-flag", "the check endpoint's flag");
  check_flag->add_option("FLAG", text)->required()->check(CLI::IsMember({"yes", "no"}));
  auto* notify = app.add_subcommand("notify", "add a notification (HTML) for a user");
  notify->add_option("USER_ID", id)->required();
  notify->add_option("HTML", text)->required();
  auto* push_cmd = app.add_subcommand(
      "push", "queue a push for a user (the marked push foo=bar without --field)");
  int64_t push_user = 0;
  std::string push_message = kestrum::server::push::kDefaultPushMessage;
  std::vector<std::string> push_fields;
  // Taken one by one: GCC sees a null dereference that is not there in CLI11's splitting of
  // a vector option.
  const auto add_field = [&push_fields](const std::string& field) { push_fields.push_back(field); };
  auto* push_user_opt = push_cmd->add_option("USER_ID", push_user, "the user to reach");
  push_cmd->add_option("--message", push_message, "the notification's text")->capture_default_str();
  push_cmd
      ->add_option_function<std::string>("--field", add_field,
                                         "custom data NAME=VALUE (repeatable)")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->trigger_on_parse();
  auto* push_devices = push_cmd->add_subcommand("devices", "list the push devices");
  auto* overview = app.add_subcommand("overview", "set the overview of a master event");
  overview->add_option("MASTER_ID", id)->required();
  overview->add_option("TITLE", title)->required();
  overview->add_option("HTML", text)->required();

  // One line and the usage on stderr, status 2, for every usage error; help and the
  // version on stdout, status 0.
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    return app.exit(done);
  } catch (const CLI::ParseError& e) {
    std::cerr << "kestrum-server: " << e.what() << "\n" << app.help();
    return 2;
  }
  const std::string& folder = serve_options.data_folder;
  serve_options.push = !no_push;

  if (user_add->parsed()) {
    std::string password;
    std::getline(std::cin, password);
    return with_store(folder, [&](Store& store, AdminIo io) {
      return admin_user_add(store, email, name, role, password, io);
    });
  }
  if (user_list->parsed()) {
    return with_store(folder, [](Store& store, AdminIo io) { return admin_user_list(store, io); });
  }
  if (signout->parsed()) {
    return with_store(folder,
                      [&](Store& store, AdminIo io) { return admin_signout(store, id, io); });
  }
  if (version->parsed()) {
    return with_store(folder,
                      [&](Store& store, AdminIo io) { return admin_version(store, text, io); });
  }
  if (check_flag->parsed()) {
    return with_store(folder,
                      [&](Store& store, AdminIo io) { return admin_check_flag(store, text, io); });
  }
  if (notify->parsed()) {
    SystemWallClock clock;
    return with_data(folder, [&](DataFolder& data, AdminIo io) {
      const int status = admin_notify(*data.store, clock, id, text, io);
      if (status != 0 || no_push) return status;
      push::PushStore push_store(data.database_path);
      return push::admin_push(*data.store, push_store, clock, id, push::kDefaultPushMessage, {},
                              push_options.ttl_hours, io);
    });
  }
  if (push_devices->parsed()) {
    return with_data(folder, [&](DataFolder& data, AdminIo io) {
      push::PushStore push_store(data.database_path);
      return push::admin_push_devices(push_store, io);
    });
  }
  if (push_cmd->parsed()) {
    if (!*push_user_opt) {
      std::cerr << "kestrum-server: push wants USER_ID or devices\n" << push_cmd->help();
      return 2;
    }
    SystemWallClock clock;
    return with_data(folder, [&](DataFolder& data, AdminIo io) {
      push::PushStore push_store(data.database_path);
      return push::admin_push(*data.store, push_store, clock, push_user, push_message, push_fields,
                              push_options.ttl_hours, io);
    });
  }
  if (overview->parsed()) {
    return with_store(folder, [&](Store& store, AdminIo io) {
      return admin_overview(store, id, title, text, io);
    });
  }
  return serve(serve_options);
}
