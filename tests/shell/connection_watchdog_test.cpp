/*
 * Drives a ConnectionWatchdog by a virtual clock and checks, at chosen milliseconds, what the
 * panels show and what is logged. The fixture attaches the panels to the watchdog and its helpers
 * read them back, so a test starts the timer, moves the clock and then looks. After revealTimer()
 * the countdown comes up at 3000 ms with "9" and reaches "0" at 12000 ms, when the retry panel
 * joins it. Other tests break into that path with a stop, a connection error, a restart or the
 * loss of the panels.
 */
#include "shell/connection_watchdog.h"

#include <gtest/gtest.h>

#include "platform/asset_source.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/display/container.h"
#include "platform/display/multi_state_icon.h"
#include "platform/display/stage.h"
#include "platform/display/text_box.h"

namespace kestrum {
namespace {

struct WatchdogTest : ::testing::Test {
  VirtualClock clock;
  Loop loop{clock};
  CollectingLog log;
  Stage stage;
  AssetSource assets = AssetSource::build_tree();
  // Members are built in the order they are declared, so the assets and the stage must stand above
  // the panels that are made from them.
  WatchdogPanels panels = build_watchdog_panels(assets, stage, 480, 480);
  ConnectionWatchdog watchdog{loop, log};

  WatchdogTest() { watchdog.attach_panels(panels); }

  // Takes an absolute clock time and hands the loop the difference: going from 3000 to 3999
  // advances it by 999 ms. The time must not lie before the current one.
  void advance_to(int64_t t) { loop.advance(clock, t - clock.monotonic_ms()); }
  bool timeout_shown() const { return panels.mc_timeout->shown(); }
  bool retry_shown() const { return panels.mc_retry->shown(); }
  std::string seconds() const { return panels.seconds_->text(); }
};

TEST_F(WatchdogTest, RevealsTheCountdownAfter3SecondsAndTheRetryAt12) {
  watchdog.revealTimer();
  advance_to(2999);
  EXPECT_FALSE(timeout_shown());
  EXPECT_FALSE(retry_shown());
  advance_to(3000);
  EXPECT_TRUE(timeout_shown());
  EXPECT_EQ(seconds(), "9");
  advance_to(3999);
  EXPECT_EQ(seconds(), "9");
  advance_to(4000);
  EXPECT_EQ(seconds(), "8");
  advance_to(11999);
  EXPECT_EQ(seconds(), "1");
  EXPECT_FALSE(retry_shown());
  advance_to(12000);
  EXPECT_EQ(seconds(), "0");
  EXPECT_TRUE(timeout_shown());  // stays at "0" under the retry panel
  EXPECT_TRUE(retry_shown());
  EXPECT_EQ(panels.error_icon->state(), 1);
  // The reveal at 3000 ms logs no tick. "tick 1" comes at 4000 ms with "8", and "tick 9" at 12000
  // ms with "0", just before the final line.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"tick 1", "tick 2", "tick 3", "tick 4", "tick 5", "tick 6",
                                      "tick 7", "tick 8", "tick 9", "Time's Up!"}));
  advance_to(30000);
  EXPECT_EQ(log.lines().size(), 10u);
}

TEST_F(WatchdogTest, AnAnswerAt4500MsLeavesTheCountdownAt8) {
  watchdog.revealTimer();
  advance_to(4500);
  watchdog.stopRevealTimer();
  advance_to(20000);
  EXPECT_TRUE(timeout_shown());
  EXPECT_EQ(seconds(), "8");
  EXPECT_FALSE(retry_shown());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"tick 1", "clear reveal", "clear timeout"}));
}

TEST_F(WatchdogTest, AnAnswerWithin3SecondsShowsNothingAndClearsOnlyTheRevealTheFirstTime) {
  watchdog.revealTimer();
  advance_to(2000);
  watchdog.stopRevealTimer();
  advance_to(20000);
  EXPECT_FALSE(timeout_shown());
  EXPECT_FALSE(retry_shown());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"clear reveal"});

  // Once this instance has counted down, its stop also clears the countdown.
  watchdog.revealTimer();
  advance_to(clock.monotonic_ms() + 3500);
  log.clear();
  // The log was cleared before this restart, so the two lines expected below also show that
  // restarting logs nothing itself.
  watchdog.revealTimer();
  EXPECT_FALSE(timeout_shown());
  advance_to(clock.monotonic_ms() + 1000);
  watchdog.stopRevealTimer();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"clear reveal", "clear timeout"}));
  EXPECT_FALSE(timeout_shown());
}

TEST_F(WatchdogTest, AConnectionErrorAt1SecondShowsTheRetryWithTheNoConnectionIcon) {
  watchdog.revealTimer();
  advance_to(1000);
  watchdog.stopRevealTimer();
  watchdog.noConnection();
  EXPECT_TRUE(retry_shown());
  EXPECT_FALSE(timeout_shown());
  EXPECT_EQ(panels.error_icon->state(), 2);
  advance_to(20000);
  EXPECT_FALSE(timeout_shown());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"clear reveal"});
}

TEST_F(WatchdogTest, StartingAgainWhileCountingHidesBothAndRevealsAfresh) {
  watchdog.revealTimer();
  advance_to(12000);
  ASSERT_TRUE(retry_shown());
  watchdog.noConnection();
  watchdog.revealTimer();
  EXPECT_FALSE(timeout_shown());
  EXPECT_FALSE(retry_shown());
  EXPECT_EQ(panels.error_icon->state(), 2);  // the icon keeps its state
  log.clear();
  advance_to(14999);
  EXPECT_FALSE(timeout_shown());
  advance_to(15000);
  EXPECT_EQ(seconds(), "9");
  // A restart in the middle of a countdown stops the old one.
  advance_to(16500);
  // The old countdown would have ticked next at 17000 ms. The log still holds just the tick from
  // 16000 ms, and the new reveal falls at 16500 + 3000 = 19500 ms.
  watchdog.revealTimer();
  advance_to(19400);
  EXPECT_FALSE(timeout_shown());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"tick 1"});
  advance_to(19500);
  EXPECT_EQ(seconds(), "9");
}

TEST_F(WatchdogTest, TheOwnersHookRunsAtZeroBeforeTheRetryPanelShows) {
  // Starts as true so that a hook that never ran would fail the check below.
  bool retry_was_shown = true;
  int calls = 0;
  watchdog.set_countdown_zero_hook([&] {
    ++calls;
    retry_was_shown = retry_shown();
  });
  watchdog.revealTimer();
  advance_to(11999);
  EXPECT_EQ(calls, 0);
  advance_to(12000);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(retry_was_shown);
  EXPECT_TRUE(retry_shown());
}

TEST_F(WatchdogTest, PanelsDroppedMidCountdownAreNotTouched) {
  watchdog.revealTimer();
  advance_to(5000);
  stage.remove_all_children();  // the owner's screen went away without stopping
  advance_to(20000);
  // The countdown still runs to its end without its panels, so the test looks at the log and no
  // longer at the nodes.
  EXPECT_EQ(log.lines().back(), "Time's Up!");
}

}  // namespace
}  // namespace kestrum
