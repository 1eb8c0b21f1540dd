/*
 * Checks what parse_command_line makes of an argument list: a run with a filled CommandLine, or an
 * exit with a status and a message. The local parse helper supplies the program name and the
 * default data folder, so a case gives just the arguments a user would type. Accepted lines are
 * compared field by field, while refusals, help and version are rows of one parameterised test. No
 * server starts and no command is carried out; the tests look at the returned outcome alone.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kestrum::server {
namespace {

// No test passes this path as an option, so finding it in a result shows that the default came
// through.
constexpr const char* kDefaultFolder = "/srv/default";

CommandLineOutcome parse(const std::vector<std::string>& args) {
  // The program name takes the first place, as in the argv that main receives.
  std::vector<std::string> argv{"kestrum-server"};
  argv.reserve(args.size() + 1);
  for (const auto& arg : args) argv.push_back(arg);
  return parse_command_line(argv, kDefaultFolder);
}

TEST(CommandLineTest, NoCommandServesWithTheDefaults) {
  const auto outcome = parse({});
  // An assertion, since the fields below mean something only when the outcome is a run.
  ASSERT_EQ(outcome.action, CommandLineOutcome::Action::kRun);
  const CommandLine& line = outcome.command_line;
  EXPECT_EQ(line.command, AdminCommand::kServe);
  EXPECT_EQ(line.serve.data_folder, kDefaultFolder);
  EXPECT_EQ(line.serve.listen, "127.0.0.1:8080");
  EXPECT_TRUE(line.serve.push);
  EXPECT_FALSE(line.serve.demo);
}

TEST(CommandLineTest, ServingOptionsReachTheServer) {
  // The data folder, address, demo and push settings differ from the defaults tested above, so a
  // dropped option would show. "[::]:0" has colons inside its brackets and must arrive whole.
  const auto outcome = parse({"--data", "/tmp/d", "--listen", "[::]:0", "--demo", "--quiet",
                              "--no-push", "--trust-proxy", "--push-wait-seconds", "7",
                              "--push-ttl-hours", "48", "--public-url", "http://h/"});
  ASSERT_EQ(outcome.action, CommandLineOutcome::Action::kRun) << outcome.message;
  const ServeOptions& serve = outcome.command_line.serve;
  EXPECT_EQ(outcome.command_line.command, AdminCommand::kServe);
  EXPECT_EQ(serve.data_folder, "/tmp/d");
  EXPECT_EQ(serve.listen, "[::]:0");
  EXPECT_EQ(serve.public_url, "http://h/");
  EXPECT_TRUE(serve.demo);
  EXPECT_TRUE(serve.quiet);
  EXPECT_TRUE(serve.tuning.trust_proxy);
  EXPECT_FALSE(serve.push);
  EXPECT_EQ(serve.push_options.wait_seconds, 7);
  EXPECT_EQ(serve.push_options.ttl_hours, 48);
}

TEST(CommandLineTest, AdminCommandsCarryTheirArguments) {
  // --data may come after the command as well as before it.
  auto outcome = parse({"user", "add", "ANN@X.IO", "Ann Lee", "3", "--data", "/d"});
  ASSERT_EQ(outcome.action, CommandLineOutcome::Action::kRun) << outcome.message;
  EXPECT_EQ(outcome.command_line.command, AdminCommand::kUserAdd);
  // The address keeps the capitals it was typed with; the parser does not fold case.
  EXPECT_EQ(outcome.command_line.email, "ANN@X.IO");
  EXPECT_EQ(outcome.command_line.name, "Ann Lee");
  EXPECT_EQ(outcome.command_line.role, 3);
  EXPECT_EQ(outcome.command_line.serve.data_folder, "/d");

  // A repeated --field adds to the list in the order given, rather than replacing the earlier
  // value.
  outcome = parse({"push", "12", "--message", "hello", "--field", "a=b", "--field", "c=d"});
  ASSERT_EQ(outcome.action, CommandLineOutcome::Action::kRun) << outcome.message;
  EXPECT_EQ(outcome.command_line.command, AdminCommand::kPush);
  EXPECT_EQ(outcome.command_line.user_id, 12);
  EXPECT_EQ(outcome.command_line.push_message, "hello");
  EXPECT_EQ(outcome.command_line.push_fields, (std::vector<std::string>{"a=b", "c=d"}));

  // "devices" stands where the user id otherwise does, and must select its own command instead of
  // failing as a bad number.
  outcome = parse({"push", "devices"});
  EXPECT_EQ(outcome.command_line.command, AdminCommand::kPushDevices);

  outcome = parse({"overview", "4", "Spring fair", "<b>open</b>"});
  ASSERT_EQ(outcome.action, CommandLineOutcome::Action::kRun) << outcome.message;
  EXPECT_EQ(outcome.command_line.command, AdminCommand::kOverview);
  EXPECT_EQ(outcome.command_line.master_id, 4);
  EXPECT_EQ(outcome.command_line.title, "Spring fair");
  EXPECT_EQ(outcome.command_line.html, "<b>open</b>");

  outcome = parse({"sample-photos", "/tmp/photos"});
  ASSERT_EQ(outcome.action, CommandLineOutcome::Action::kRun) << outcome.message;
  EXPECT_EQ(outcome.command_line.command, AdminCommand::kSamplePhotos);
  EXPECT_EQ(outcome.command_line.photos_folder, "/tmp/photos");

  outcome = parse({"check-flag", "no"});
  EXPECT_EQ(outcome.command_line.command, AdminCommand::kCheckFlag);
  EXPECT_EQ(outcome.command_line.check_flag, "no");

  // The version stays text: with two dots it is not a number.
  outcome = parse({"required-version", "2.0.1"});
  EXPECT_EQ(outcome.command_line.command, AdminCommand::kRequiredVersion);
  EXPECT_EQ(outcome.command_line.required_version, "2.0.1");
}

// One command line that ends the program. The name becomes part of the test's name, so it must be
// unique among the rows and hold only letters, digits and underscores.
struct ExitCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  // The message's first line begins so; usage errors go to stderr, help and version to stdout.
  std::string starts;
};

// GoogleTest finds this through the argument's namespace and prints the case by name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLineExitTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CommandLineExitTest, StopsWithItsStatusAndMessage) {
  const auto outcome = parse(GetParam().args);
  ASSERT_EQ(outcome.action, CommandLineOutcome::Action::kExit);
  EXPECT_EQ(outcome.exit_code, GetParam().exit_code);
  EXPECT_EQ(outcome.message_to_stderr, GetParam().exit_code != 0);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix check.
  EXPECT_EQ(outcome.message.rfind(GetParam().starts, 0), 0u) << outcome.message;
  // A usage error is one line, then the usage.
  if (outcome.message_to_stderr) {
    // Skips the error line, so the usage must follow it. With no line break at all, npos + 1 wraps
    // to 0 and the whole message is searched.
    const std::string rest = outcome.message.substr(outcome.message.find('\n') + 1);
    EXPECT_NE(rest.find("Usage:"), std::string::npos) << outcome.message;
  }
}

// Rows expecting only "kestrum-server: " fix the status and the stream but leave the wording open;
// the longer ones pin the text too. A wait of 0 is refused here, while 7 is accepted above. The
// first row runs as Usage/CommandLineExitTest.StopsWithItsStatusAndMessage/Version.
INSTANTIATE_TEST_SUITE_P(
    Usage, CommandLineExitTest,
    ::testing::Values(
        ExitCase{"Version", {"--version"}, 0, "kestrum-server 1."},
        ExitCase{"Help", {"--help"}, 0, "kestrum-server: the Kestrum reference server"},
        ExitCase{"SubcommandHelp", {"overview", "--help"}, 0, "set the overview"},
        ExitCase{"UnknownOption",
                 {"--bogus"},
                 2,
                 "kestrum-server: The following argument was not expected: --bogus\n"},
        ExitCase{"UserWithoutSubcommand", {"user"}, 2, "kestrum-server: "},
        ExitCase{"TwoCommands", {"user", "list", "signout", "3"}, 2, "kestrum-server: "},
        ExitCase{"IdNotANumber",
                 {"signout", "three"},
                 2,
                 "kestrum-server: Could not convert: USER_ID = three\n"},
        ExitCase{"FlagNotYesOrNo",
                 {"check-flag", "maybe"},
                 2,
                 "kestrum-server: FLAG: maybe not in {yes,no}\n"},
        ExitCase{"WaitOutOfRange", {"--push-wait-seconds", "0"}, 2, "kestrum-server: "},
        ExitCase{"PushWithoutUser",
                 {"push", "--message", "hi"},
                 2,
                 "kestrum-server: push wants USER_ID or devices\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace kestrum::server
