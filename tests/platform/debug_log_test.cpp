/*
 * Sends one table of lines through both logs and checks that they escape alike: CollectingLog
 * keeps the result in memory, while StderrLog writes it out with a newline. Control characters and
 * stray bytes become visible escapes and backslashes are doubled, so an escape in the output
 * cannot be confused with the same text in the input. Readable letters beyond ASCII pass through
 * unchanged.
 */
#include "platform/debug_log.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <ostream>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace kestrum {
namespace {

struct EscapeCase {
  // Also the suffix of the generated test's name, so it must be unique and hold just letters,
  // digits and underscores.
  const char* name;
  std::string line;
  std::string written;
};

// A failing case prints its name.
void PrintTo(const EscapeCase& c, std::ostream* os) {
  *os << c.name;
}

// Text from outside, as a server, a feed or the store may hand it to a debug line.
const EscapeCase kEscapes[] = {
    {"app_line", "Connected to server level 1 pass", "Connected to server level 1 pass"},
    {"forged_line", "ANNA\nConnected to server level 2 pass",
     "ANNA\\nConnected to server level 2 pass"},
    {"return_and_tab", "a\rb\tc", "a\\rb\\tc"},
    {"terminal_codes", "\x1b[31mred\x1b[0m\x1b]0;title\x07",
     "\\x1b[31mred\\x1b[0m\\x1b]0;title\\x07"},
    {"nul_and_del", std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
    {"c1_control",
     "csi \xc2\x9b"
     "2J next \xc2\x85",
     "csi \\u009b2J next \\u0085"},
    {"stray_byte", "raw \x9b and \xff", "raw \\x9b and \\xff"},
    {"backslash", "C:\\new", "C:\\\\new"},
    {"letters", "\xc3\x85sa \xc3\x9cnal \xe6\x9d\xb1\xe4\xba\xac\xc2\xa0!",
     "\xc3\x85sa \xc3\x9cnal \xe6\x9d\xb1\xe4\xba\xac\xc2\xa0!"},
};

class DebugLogEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(DebugLogEscapeTest, TheCollectedLineIsOneLineWithTheEscapesVisible) {
  CollectingLog log;
  log.write(GetParam().line);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines().front(), GetParam().written);
}

// Stderr pointed at a file, as when the app's output goes to a log file.
TEST_P(DebugLogEscapeTest, StderrAndItsLogFileGetExactlyOneLine) {
  test_support::TempDir tmp;
  const auto file = tmp.path() / "app.log";
  // Empties what earlier code left buffered, so that it does not land in the file.
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  std::FILE* out = std::fopen(file.c_str(), "w");
  // Checked before stderr is redirected, so a failure here leaves it pointing where it was.
  ASSERT_NE(out, nullptr);
  ::dup2(::fileno(out), STDERR_FILENO);
  StderrLog log;
  log.write(GetParam().line);
  log.write("end");
  // Must come before stderr is put back, or text still buffered would go to the old target.
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(out);

  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The second line, "end", shows exactly where the first one stopped.
  EXPECT_EQ(bytes.str(), GetParam().written + "\nend\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, DebugLogEscapeTest, ::testing::ValuesIn(kEscapes),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace kestrum
