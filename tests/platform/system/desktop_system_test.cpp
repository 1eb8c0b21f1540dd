/*
 * Runs the real DesktopSystem on the machine: first its description text, then the process it
 * starts for an address. The second test puts a directory with its own xdg-open script at the head
 * of PATH, calls open_url, restores PATH and then polls for the script's output, because the
 * script may still be running when the call returns.
 */
#include "platform/system/desktop_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "temp_dir.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;

TEST(DesktopSystemTest, DescriptionIsTheKernelNameAndReleaseUnlessGiven) {
  CollectingLog log;
  const DesktopSystem real(log);
  EXPECT_TRUE(real.os_description().starts_with("Linux "));
  const DesktopSystem tablet(log, "iPhone OS 10.3 iPad6,11");
  EXPECT_EQ(tablet.os_description(), "iPhone OS 10.3 iPad6,11");
}

// A stand-in xdg-open first on PATH writes out each argument it got on a line of its own:
// the address must arrive as one argument, untouched by any shell.
TEST(DesktopSystemTest, TheBrowserGetsTheAddressAsOneArgumentWithoutAShell) {
  test_support::TempDir tmp;
  const fs::path out = tmp.path() / "args";
  const fs::path script = tmp.path() / "xdg-open";
  {
    std::ofstream s(script);
    // The output gets its .done name only after the loop has written the last argument, so a
    // reader that waits for that name never sees half a list.
    s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out.string()
      << "'; done\nmv '" << out.string() << "' '" << out.string() << ".done'\n";
  }
  ::chmod(script.c_str(), 0755);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (tmp.path().string() + ":" + old_path).c_str(), 1);

  CollectingLog log;
  DesktopSystem system(log);
  const std::string url = "https://example.com/?q=$(touch%20x);echo&b=`id`";
  const bool opened = system.open_url(url);
  ::setenv("PATH", old_path.c_str(), 1);
  // PATH is put back before this line because a failed ASSERT leaves the test at once and would
  // hand the changed PATH to later tests.
  ASSERT_TRUE(opened);

  const fs::path done = out.string() + ".done";
  // Waits for at most 500 steps of 10 ms, about five seconds. If the file never comes, args stays
  // empty and the comparison fails.
  for (int i = 0; i < 500 && !fs::exists(done); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(done);
  std::string line;
  std::vector<std::string> args;
  while (std::getline(in, line)) args.push_back(line);
  EXPECT_EQ(args, std::vector<std::string>{url});
  EXPECT_FALSE(fs::exists(tmp.path() / "x"));
}

}  // namespace
}  // namespace kestrum
