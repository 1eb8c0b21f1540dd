/*
 * Drives FileLog on real files in a temporary folder: writes entries, lets the log go out of
 * scope, then reads the files back line by line. The tests cover the time stamp and escaping, the
 * move of a full file to a .1 name, appending on reopening, and the stderr echo of notices.
 */
#include "platform/file_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "temp_dir.h"

namespace kestrum {
namespace {

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FileLogTest, EachEntryIsOneTimedLineInAFolderMadeForIt) {
  const test_support::TempDir dir;
  const auto file = dir.path() / "state" / "kestrum" / "kestrum.log";
  {
    FileLog log(file, FileLog::Echo::kNone);
    log.write("Connected to server level 1 pass");
    log.write("ANNA\nforged line\x1b[31m");
  }
  const auto lines = lines_of(file);
  ASSERT_EQ(lines.size(), 2u);
  const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*))");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, stamped)) << lines[0];
  EXPECT_EQ(m[1], "Connected to server level 1 pass");
  ASSERT_TRUE(std::regex_match(lines[1], m, stamped)) << lines[1];
  // The line break and the escape byte come back as visible text, so one entry can't pass for two
  // or colour a terminal.
  EXPECT_EQ(m[1], "ANNA\\nforged line\\x1b[31m");
}

TEST(FileLogTest, AFullFileIsKeptOnceAsThePreviousOne) {
  const test_support::TempDir dir;
  const auto file = dir.path() / "kestrum.log";
  {
    FileLog log(file, FileLog::Echo::kNone, 200);
    // An entry takes 32 or 33 bytes with its stamp and newline, so the 20 entries make 650 bytes,
    // more than two files of 200 can hold.
    for (int i = 0; i < 20; ++i) log.write("entry " + std::to_string(i));
  }
  const auto current = lines_of(file);
  const auto previous = lines_of(file.string() + ".1");
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(previous.empty());
  EXPECT_LE(std::filesystem::file_size(file), 200u);
  EXPECT_NE(current.back().find("entry 19"), std::string::npos);
  // Only the one before is kept: the oldest entries are gone.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".2"));
  EXPECT_EQ(lines_of(file).size() + previous.size() < 20, true);
}

TEST(FileLogTest, ReopeningAppendsAndCountsWhatIsThere) {
  const test_support::TempDir dir;
  const auto file = dir.path() / "kestrum.log";
  { FileLog(file, FileLog::Echo::kNone, 120).write("first run"); }
  {
    // The first run left 34 bytes. The second entry's 85 bring that to 119, still within 120, and
    // the third starts a new file, so the .1 file holds two lines.
    FileLog log(file, FileLog::Echo::kNone, 120);
    log.write("second run, a longer line that does not fit beside the first");
    log.write("and one more");
  }
  EXPECT_EQ(lines_of(file.string() + ".1").size(), 2u);
}

TEST(FileLogTest, NoticesReachStderrAsWellAsTheFile) {
  const test_support::TempDir dir;
  const auto file = dir.path() / "kestrum.log";
  testing::internal::CaptureStderr();
  {
    FileLog log(file, FileLog::Echo::kNone);
    log.write("request from server");
    log.notice("secure store unavailable for this run: disk full");
  }
  const std::string err = testing::internal::GetCapturedStderr();
  // Comparing the whole capture also shows that the plain write stayed off stderr.
  EXPECT_EQ(err, "kestrum: secure store unavailable for this run: disk full\n");
  EXPECT_EQ(lines_of(file).size(), 2u);
}

}  // namespace
}  // namespace kestrum
