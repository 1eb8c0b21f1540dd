/*
 * Declares the options and subcommands to CLI11, which writes the parsed values straight into the
 * CommandLine inside the outcome. The outcome must therefore exist before the first option is
 * added and stay in place until parsing is over. Afterwards the subcommand that was parsed selects
 * the command, and with none the default, kServe, stands. Help, the version and usage errors leave
 * early through the exit part of the same outcome.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include "build_config.h"
#include "push/push_admin.h"

namespace kestrum::server {

CommandLineOutcome parse_command_line(const std::vector<std::string>& args,
                                      const std::string& default_data_folder) {
  CommandLineOutcome out;
  CommandLine& line = out.command_line;
  ServeOptions& serve_options = line.serve;

  CLI::App app{"kestrum-server: the Kestrum reference server and its admin commands",
               "kestrum-server"};
  app.set_version_flag("--version", std::string("kestrum-server ") + kestrum::build::kAppVersion,
                       "print the version and exit");
  // None or one: without a subcommand the program serves.
  app.require_subcommand(0, 1);
  // Lets options of the main program follow a subcommand, as in `user list --data DIR`.
  // Subcommands inherit this setting when they are created, so it has to come before the
  // add_subcommand calls.
  app.fallthrough();

  // Assigned before the option is declared, because capture_default_str() copies the current value
  // into the help text. The push application id and the push message below follow the same order.
  serve_options.data_folder = default_data_folder;
  app.add_option("--data", serve_options.data_folder,
                 "folder of the database and photos (created if missing)")
      ->capture_default_str();
  app.add_option("--database", serve_options.database,
                 "a PostgreSQL connection string (postgresql://HOST/DB or key=value pairs) "
                 "instead of SQLite in --data; the password comes from ~/.pgpass, PGPASSFILE or "
                 "PGPASSWORD");
  // A value outside the range, such as 0, is a usage error during parsing, so it does not reach
  // the pool.
  app.add_option("--database-pool", serve_options.database_pool,
                 "at most this many PostgreSQL connections per instance")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000));
  app.add_option("--listen", serve_options.listen, "HOST:PORT to listen on; port 0 picks one")
      ->capture_default_str();
  app.add_option("--public-url", serve_options.public_url,
                 "base of the photo addresses in feeds (default: from the address bound)");
  app.add_flag("--demo", serve_options.demo, "seed the demo data into an empty database");
  app.add_flag("--quiet", serve_options.quiet, "no request log on stderr");
  app.add_flag("--trust-proxy", serve_options.tuning.trust_proxy,
               "behind a reverse proxy: the client address is the first X-Forwarded-For hop");

  // The flag is negative and the option it controls positive, so it is parsed into a local and
  // inverted once parsing is done.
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
  // The upper bound is 720 hours, thirty days.
  app.add_option("--push-ttl-hours", push_options.ttl_hours, "how long an undelivered push is kept")
      ->capture_default_str()
      ->check(CLI::Range(1, 24 * 30));
  app.add_option("--push-max-waiting", push_options.max_waiting,
                 "waiting polls beyond which a poll answers 503")
      ->capture_default_str();

  auto* user = app.add_subcommand("user", "add or list users");
  // `user` alone is a usage error; it needs add or list.
  user->require_subcommand(1);
  auto* user_add = user->add_subcommand(
      "add", "add a user; the password is read from the first line of standard input");
  user_add->add_option("EMAIL", line.email, "sign-in e-mail address")->required();
  user_add->add_option("NAME", line.name, "the name the app shows")->required();
  user_add->add_option("ROLE", line.role, "1 moderator, 2 client, 3 crew")->required();
  auto* user_list = user->add_subcommand("list", "list the users");

  auto* signout = app.add_subcommand("signout", "sign a user out at the next start of the app");
  signout->add_option("USER_ID", line.user_id)->required();
  auto* version =
      app.add_subcommand("required-version", "set the app version the check endpoint reports");
  version->add_option("V", line.required_version)->required();
  auto* check_flag = app.add_subcommand("check-flag", "the check endpoint's flag");
  check_flag->add_option("FLAG", line.check_flag)->required()->check(CLI::IsMember({"yes", "no"}));
  auto* notify = app.add_subcommand("notify", "add a notification (HTML) for a user");
  // signout, notify and push all write to the same user_id, which works because only one of them
  // can be given per run.
  notify->add_option("USER_ID", line.user_id)->required();
  notify->add_option("HTML", line.html)->required();
  auto* push_cmd = app.add_subcommand(
      "push", "queue a push for a user (the marked push foo=bar without --field)");
  line.push_message = push::kDefaultPushMessage;
  // Taken one by one: GCC sees a null dereference that is not there in CLI11's splitting of
  // a vector option.
  auto& push_fields = line.push_fields;
  const auto add_field = [&push_fields](const std::string& field) { push_fields.push_back(field); };
  // Not marked required, since `push devices` takes no id; the missing id is caught after parsing.
  auto* push_user = push_cmd->add_option("USER_ID", line.user_id, "the user to reach");
  push_cmd->add_option("--message", line.push_message, "the notification's text")
      ->capture_default_str();
  // trigger_on_parse() runs the callback at each occurrence instead of once at the end, so
  // `--field a=1 --field b=2` calls add_field twice and keeps the order.
  push_cmd
      ->add_option_function<std::string>("--field", add_field,
                                         "custom data NAME=VALUE (repeatable)")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->trigger_on_parse();
  auto* push_devices = push_cmd->add_subcommand("devices", "list the push devices");
  auto* overview = app.add_subcommand("overview", "set the overview of a master event");
  overview->add_option("MASTER_ID", line.master_id)->required();
  overview->add_option("TITLE", line.title)->required();
  overview->add_option("HTML", line.html)->required();

  auto* sample_photos = app.add_subcommand(
      "sample-photos", "write sample camera photos for trying the app's photo picker");
  sample_photos->add_option("FOLDER", line.photos_folder, "where (created if missing)")->required();
  auto* migrate = app.add_subcommand(
      "migrate", "bring the database's schema up to date (serving does so too) and exit");
  auto* export_cmd = app.add_subcommand(
      "export", "write every row and photo to standard output, for import elsewhere");
  auto* import_cmd = app.add_subcommand(
      "import", "read an export from standard input into an empty database, all or nothing");

  // Fills in the error and returns a copy of the outcome, so a check made after parsing can end
  // the function in one statement.
  const auto fail = [&out](const std::string& why, const std::string& usage) {
    out.usage_error("kestrum-server", why, usage);
    return out;
  };
  // On this early return the command is still kServe, so a caller must look at the exit part of
  // the outcome before acting on the command.
  if (!parse_arguments(app, args, "kestrum-server", out)) return out;
  serve_options.push = !no_push;

  // A parent counts as parsed along with its child, so the children of `user` are asked and not
  // `user` itself. For the same reason `push devices` has to be tested before `push`; the other
  // way round, listing devices would end in the complaint about a missing USER_ID.
  if (user_add->parsed()) {
    line.command = AdminCommand::kUserAdd;
  } else if (user_list->parsed()) {
    line.command = AdminCommand::kUserList;
  } else if (signout->parsed()) {
    line.command = AdminCommand::kSignout;
  } else if (version->parsed()) {
    line.command = AdminCommand::kRequiredVersion;
  } else if (check_flag->parsed()) {
    line.command = AdminCommand::kCheckFlag;
  } else if (notify->parsed()) {
    line.command = AdminCommand::kNotify;
  } else if (push_devices->parsed()) {
    line.command = AdminCommand::kPushDevices;
  } else if (push_cmd->parsed()) {
    // An option converts to true when it was given on the command line, which tells a missing id
    // from an id of 0.
    if (!*push_user) return fail("push wants USER_ID or devices", push_cmd->help());
    line.command = AdminCommand::kPush;
  } else if (overview->parsed()) {
    line.command = AdminCommand::kOverview;
  } else if (sample_photos->parsed()) {
    line.command = AdminCommand::kSamplePhotos;
  } else if (migrate->parsed()) {
    line.command = AdminCommand::kMigrate;
  } else if (export_cmd->parsed()) {
    line.command = AdminCommand::kExport;
  } else if (import_cmd->parsed()) {
    line.command = AdminCommand::kImport;
  }
  return out;
}

}  // namespace kestrum::server
