// The desktop program under a virtual X server: it starts, draws a frame, says once on
// stderr which server it could not reach, and ends cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "child_process.h"
#include "desktop_process.h"
#include "driver_process.h"

namespace kestrum::testing {
namespace {

// Ends the program at the end of the test, whatever happened, so that none is left behind
// under a wrapper that has gone.
struct EndOnExit {
  std::optional<pid_t> pid;
  ~EndOnExit() {
    if (pid) kill(*pid, SIGKILL);
  }
};

TEST(DesktopProgram, StartsDrawsAFrameAndQuitsOnSigterm) {
  const auto xvfb_run = find_program("xvfb-run");
  if (!xvfb_run) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string dir = temp_folder("desktop");
  const std::string log = dir + "/stderr.txt";
  test_support::ChildProcess x;
  ASSERT_TRUE(x.start({*xvfb_run, "-a", "-s", "-screen 0 800x1000x24", KESTRUM_PROGRAM,
                       "--data-dir", dir, "--base-url", "http://127.0.0.1:1"},
                      log));
  const bool drew = wait_for_text(log, "first frame drawn (480x800)", 30000);
  EndOnExit guard{find_process_with_argument(KESTRUM_PROGRAM, dir)};
  EXPECT_TRUE(drew) << read_file(log);
  const std::string unreachable = "kestrum: cannot reach the server at http://127.0.0.1:1\n";
  EXPECT_TRUE(wait_for_text(log, unreachable, 30000)) << read_file(log);
  ASSERT_TRUE(guard.pid.has_value()) << read_file(log);
  ASSERT_EQ(kill(*guard.pid, SIGTERM), 0);
  // xvfb-run passes on the program's exit status.
  EXPECT_EQ(x.stop(15000), 0) << read_file(log);
  const std::string said = read_file(log);
  EXPECT_EQ(said.find(unreachable), said.rfind(unreachable)) << said;
  guard.pid.reset();
}

}  // namespace
}  // namespace kestrum::testing
