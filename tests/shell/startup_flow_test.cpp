/*
 * Follows the shell through its opening sequence on virtual time: the logo fades in, the check
 * goes out after 1000 ms, and a retry begins the sequence again. Superseded requests stay pending
 * in FakeHttp, so the tests can still complete them by index and show that a late answer moves
 * neither the screen nor the store. Further tests cover the stage scaling chosen from the device
 * description and a shell destroyed while its timers are pending.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "shell_fixture.h"

namespace kestrum::testing {
namespace {

using StartupFlowTest = ShellFixture;

TEST_F(StartupFlowTest, ScreenOneFadesTheLogoInAndSendsTheCheckAt1000Ms) {
  // An odd value first, so that the 1200000 ms (20 minutes) found below can only have been set by
  // start().
  http.set_default_idle_timeout_ms(5);
  shell->start();
  EXPECT_EQ(shell->current_screen(), Screen::kLogo);
  EXPECT_EQ(http.default_idle_timeout_ms(), 1200000);
  EXPECT_EQ(shell->appVersion(), "1.1.0");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"1.1.0"});
  ASSERT_NE(find("logo"), nullptr);
  EXPECT_EQ(find("logo")->alpha(), 0.0);
  advance(250);
  // Halfway through the 500 ms fade a quintic ease-in gives 0.5^5 = 0.03125, between the two
  // bounds; a linear fade would already be at 0.5.
  EXPECT_GT(find("logo")->alpha(), 0.0);
  EXPECT_LT(find("logo")->alpha(), 0.1);  // quintic ease-in: slow start
  advance(250);
  EXPECT_EQ(find("logo")->alpha(), 1.0);
  // 250 + 250 + 499 = 999 ms: one millisecond before the check is due, nothing may have been sent.
  advance(499);
  EXPECT_EQ(http.count(), 0u);
  EXPECT_EQ(shell->current_screen(), Screen::kLogo);
  advance(1);
  ASSERT_EQ(http.count(), 1u);
  EXPECT_EQ(http.sent()[0].idle_timeout_ms, 1200000);
  EXPECT_EQ(shell->current_screen(), Screen::kConnectionCheck);
  EXPECT_EQ(find("logo"), nullptr);  // screen 1 is gone
  EXPECT_FALSE(shown("mc_timeout"));
  EXPECT_FALSE(shown("mc_retry"));
}

TEST_F(StartupFlowTest, UnreachableLevel1OffersTheRetryAtOnceAndTheRetryStartsOver) {
  sign_in();
  const size_t level1 = start_to_check();
  // The failure comes before the countdown would first show at 3 s, so the retry panel has to
  // appear without it.
  advance(1000);
  ASSERT_TRUE(http.fail(level1));
  EXPECT_TRUE(shown("mc_retry"));
  EXPECT_FALSE(shown("mc_timeout"));
  EXPECT_EQ(icon_state(), 2);
  advance(15000);  // no countdown later
  EXPECT_FALSE(shown("mc_timeout"));
  EXPECT_EQ(shell->getdata("username"), "ANNA");  // nothing in the store changed
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"1.1.0", "Connected to server level 1 fail",
                                                   "clear reveal"}));

  tap("retry_button");
  EXPECT_EQ(shell->current_screen(), Screen::kLogo);
  EXPECT_EQ(find("logo")->alpha(), 0.0);
  // Only the new fade may be running; a tween left over from the first round would raise the
  // count.
  EXPECT_EQ(shell->tween_count(), 1);
  advance(500);
  EXPECT_EQ(find("logo")->alpha(), 1.0);
  advance(499);
  // The one request counted here is the failed one; the retry waits its full 1000 ms before it
  // sends again.
  EXPECT_EQ(http.count(), 1u);
  advance(1);
  EXPECT_EQ(http.count(), 2u);
  EXPECT_EQ(shell->current_screen(), Screen::kConnectionCheck);
  // Fresh panels: both hidden, the icon back in its first state.
  EXPECT_FALSE(shown("mc_retry"));
  EXPECT_EQ(icon_state(), 1);
  // Request 0 was the failed check, so level 1 is now request 1 and level 2 is request 2.
  http.complete(1, "filename=yes&kestrum=1.1.0");
  http.complete(2, "filename=yes");
  EXPECT_EQ(shell->current_screen(), Screen::kExplorer);
}

// The user pressed retry: an answer to the check before it must not move the root.
TEST_F(StartupFlowTest, AnAnswerToACheckSupersededByARetryIsIgnored) {
  const size_t old_check = start_to_check();
  advance(12000);
  ASSERT_TRUE(shown("mc_retry"));
  tap("retry_button");
  ASSERT_EQ(shell->current_screen(), Screen::kLogo);

  http.complete(old_check, "filename=no");  // would wipe and open the explorer
  EXPECT_EQ(shell->current_screen(), Screen::kLogo);
  // The ignored answer must not disturb the new round either: its check still goes out on time.
  advance(1000);
  EXPECT_EQ(shell->current_screen(), Screen::kConnectionCheck);
  ASSERT_EQ(http.count(), 2u);
  http.complete(1, "filename=yes&kestrum=1.1.0");
  // The current check is still listened to, so only the old one was cut off.
  EXPECT_EQ(shell->current_screen(), Screen::kLogin);
}

TEST_F(StartupFlowTest, ALevel2AnswerSupersededByARetryIsIgnored) {
  sign_in();
  const size_t level1 = start_to_check();
  advance(12000);
  http.complete(level1, "filename=yes&kestrum=1.1.0");  // level 2 on its way
  ASSERT_EQ(http.count(), 2u);
  // The retry panel from the 12 s mark is still up while level 2 runs, which is what makes this
  // tap possible.
  tap("retry_button");
  http.complete(1, "filename=no");  // would wipe and show the login
  EXPECT_EQ(shell->current_screen(), Screen::kLogo);
  EXPECT_EQ(shell->getdata("username"), "ANNA");
}

struct TabletCase {
  const char* name;
  const char* description;
  ScaleMode mode;
};

// A failing case prints its name.
void PrintTo(const TabletCase& c, std::ostream* os) {
  *os << c.name;
}

class TabletRuleTest : public ShellFixture, public ::testing::WithParamInterface<TabletCase> {};

TEST_P(TabletRuleTest, TheDeviceModelDecidesTheStageScaling) {
  // Set before start(), so the description is in place when the shell comes up.
  system.set_os_description(GetParam().description);
  shell->start();
  EXPECT_EQ(shell->scale_mode(), GetParam().mode);
}

// A model that begins with the whole tablet name counts, even when more letters follow it. One
// letter short does not, and neither does the name standing alone.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, TabletRuleTest,
    ::testing::Values(TabletCase{"tablet_model", "iPhone OS 10.3 iPad6,11", ScaleMode::kShowAll},
                      TabletCase{"phone_model", "iPhone OS 10.3 iPhone9,3", ScaleMode::kFill},
                      TabletCase{"other_system", "Linux 3.10.0", ScaleMode::kFill},
                      TabletCase{"bare_word_without_model", "iPad", ScaleMode::kFill},
                      TabletCase{"empty_description", "", ScaleMode::kFill},
                      TabletCase{"shorter_prefix", "OS iPa,1", ScaleMode::kFill},
                      TabletCase{"longer_tablet_name", "OS iPadPro,1", ScaleMode::kShowAll}),
    [](const ::testing::TestParamInfo<TabletCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST_F(StartupFlowTest, ARootDroppedBeforeItsTimersFireLeavesThemHarmless) {
  shell->start();
  // The stage belongs to the fixture and outlives the shell, so it can be checked for leftover
  // nodes. The 20 s that follow let the pending timers come due with their owner gone.
  shell.reset();
  advance(20000);
  EXPECT_EQ(http.count(), 0u);
  EXPECT_EQ(stage.num_children(), 0u);
}

}  // namespace
}  // namespace kestrum::testing
