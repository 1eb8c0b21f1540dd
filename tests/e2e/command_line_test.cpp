// Both programs follow the command-line conventions people expect of Linux tools.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

namespace kestrum {
namespace {

using test_support::run_to_end;
using test_support::TempDir;

// One run of a program and what it must answer. The name serves twice: PrintTo shows it on
// failure, and the suite's name generator makes it the test's suffix, so it must be unique and
// hold only letters and digits.
struct CommandLineCase {
  const char* name;
  // The program's path comes first, then its arguments; the test body relies on that first element
  // being there.
  std::vector<std::string> argv;
  int exit_code;
  // Only a prefix, so "kestrum 1." accepts whatever follows the major version.
  std::string first_line_starts;
};

// A failing case prints its name.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
  *os << c.name;
}

// The line comes back without its newline; a file that is missing or empty gives an empty string.
std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ExitsWithItsStatusAndSaysSoInItsFirstLine) {
  const TempDir dir;
  const std::string out = dir.str() + "/out.txt";
  // A copy, because the parameter is const and the server's cases gain two arguments. They go
  // right after the program, ahead of any subcommand: "notify" runs as "--data <dir>/data notify".
  std::vector<std::string> argv = GetParam().argv;
  // The server's admin commands would touch a real data folder otherwise.
  if (argv.front() == KESTRUM_SERVER_PROGRAM)
    argv.insert(argv.begin() + 1, {"--data", dir.str() + "/data"});
  EXPECT_EQ(run_to_end(argv, out), GetParam().exit_code);
  // Searching backwards from position 0 can match only at the very start, so 0 means the line
  // begins with the expected text; an empty line gives npos and fails.
  EXPECT_EQ(first_line(out).rfind(GetParam().first_line_starts, 0), 0u) << first_line(out);
}

// Usage errors of both programs share exit status 2, and their message begins with the program's
// own name.
INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"AppVersion", {KESTRUM_APP_PROGRAM, "--version"}, 0, "kestrum 1."},
        CommandLineCase{"AppUnknownOption",
                        {KESTRUM_APP_PROGRAM, "--bogus"},
                        2,
                        "kestrum: The following argument was not expected: --bogus"},
        CommandLineCase{"AppMissingValue",
                        {KESTRUM_APP_PROGRAM, "--base-url"},
                        2,
                        "kestrum: --base-url: 1 required TEXT missing"},
        CommandLineCase{"AppBadValue",
                        {KESTRUM_APP_PROGRAM, "--epoch-ms", "soon"},
                        2,
                        "kestrum: Could not convert: --epoch-ms = soon"},
        CommandLineCase{
            "ServerVersion", {KESTRUM_SERVER_PROGRAM, "--version"}, 0, "kestrum-server 1."},
        CommandLineCase{"ServerUnknownOption",
                        {KESTRUM_SERVER_PROGRAM, "--bogus"},
                        2,
                        "kestrum-server: The following argument was not expected: --bogus"},
        CommandLineCase{"ServerMissingArgument",
                        {KESTRUM_SERVER_PROGRAM, "notify"},
                        2,
                        "kestrum-server: USER_ID is required"},
        CommandLineCase{"ServerBadValue",
                        {KESTRUM_SERVER_PROGRAM, "check-flag", "maybe"},
                        2,
                        "kestrum-server: FLAG: maybe not in {yes,no}"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ServerDataFolder, ANewFolderIsAnnouncedInOneLine) {
  const TempDir dir;
  const std::string out = dir.str() + "/out.txt";
  // Neither "new" nor "data" is made here, so the server has to create both levels.
  const std::string data = dir.str() + "/new/data";
  ASSERT_EQ(run_to_end({KESTRUM_SERVER_PROGRAM, "--data", data, "user", "list"}, out), 0);
  EXPECT_EQ(first_line(out), "kestrum-server: created a new, empty data folder at " + data);
  // Without the old output, the announcement of the first run cannot be mistaken for one from the
  // second.
  std::remove(out.c_str());
  ASSERT_EQ(run_to_end({KESTRUM_SERVER_PROGRAM, "--data", data, "user", "list"}, out), 0);
  // The folder now exists and no user was added, so neither an announcement nor a listing is
  // expected.
  EXPECT_EQ(first_line(out), "");
}

}  // namespace
}  // namespace kestrum
