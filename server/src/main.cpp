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
    return with_store(
        folder, [&](Store& store, AdminIo io) { return admin_notify(store, clock, id, text, io); });
  }
  if (overview->parsed()) {
    return with_store(folder, [&](Store& store, AdminIo io) {
      return admin_overview(store, id, title, text, io);
    });
  }
  return serve(serve_options);
}
