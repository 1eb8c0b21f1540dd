/*
 * Takes the whole shell through its screens and its push set-up on a test platform, with counting
 * contents in place of the login and explorer screens. Tests call the shell or tap nodes, advance
 * the virtual clock and then read the current screen, the stage, the store and the counters. The
 * push tests follow the handler from registration through retries to the end of the root that owns
 * it.
 */
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace kestrum::testing {
namespace {

using ScreenFlowTest = ShellFixture;

TEST_F(ScreenFlowTest, TheSplashTagsTheUserAndGivesWayToTheExplorerAfter3Seconds) {
  sign_in("ANNA", "77");
  shell->show_screen(Screen::kSplash);
  EXPECT_EQ(push.tags(), (std::vector<std::pair<std::string, std::string>>{{"Group", "77"}}));
  ASSERT_NE(find("splash"), nullptr);
  EXPECT_EQ(find("splash")->alpha(), 0.0);
  EXPECT_EQ(text_of("welcome_name"), "ANNA");
  // One millisecond short of the splash's 3000 ms wait; the advance by 1 below then crosses it.
  advance(2999);
  EXPECT_EQ(shell->current_screen(), Screen::kSplash);
  EXPECT_EQ(find("splash")->alpha(), 1.0);
  tap("splash");  // nothing on the splash reacts to touch
  advance(1);
  EXPECT_EQ(shell->current_screen(), Screen::kExplorer);
  ASSERT_NE(shell->explore_inter(), nullptr);
  EXPECT_EQ(shell->explore_inter()->name(), "explore_inter");
  EXPECT_EQ(built[Screen::kExplorer], 1);

  // Log out, log in again: a second tag with the id then stored, and a new explorer.
  shell->removedata("username");
  shell->show_screen(Screen::kLogin);
  // Advancing by zero lets the loop run what is due now, and the left screen's content is expected
  // to be gone after that turn.
  advance(0);
  EXPECT_EQ(alive[Screen::kExplorer], 0);
  shell->writedata("88", "idnum");
  shell->show_screen(Screen::kSplash);
  advance(3000);
  EXPECT_EQ(push.tags().back(), (std::pair<std::string, std::string>{"Group", "88"}));
  EXPECT_EQ(built[Screen::kExplorer], 2);
  EXPECT_EQ(alive[Screen::kExplorer], 1);
}

TEST_F(ScreenFlowTest, EachScreenIsBuiltAfreshAndItsContentDroppedOnLeaving) {
  shell->show_screen(Screen::kLogin);
  Node* first = shell->login_bg();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name(), "login_bg");
  EXPECT_EQ(first->alpha(), 0.0);
  advance(500);
  EXPECT_EQ(first->alpha(), 1.0);
  EXPECT_EQ(shell->explore_inter(), nullptr);
  shell->show_screen(Screen::kExplorer);
  // The node that `first` points to belongs to the screen just left, so it is not used from here
  // on.
  EXPECT_EQ(shell->login_bg(), nullptr);
  EXPECT_EQ(stage.num_children(), 1u);  // only the explorer is on the stage
  advance(0);
  EXPECT_EQ(alive[Screen::kLogin], 0);
  shell->show_screen(Screen::kLogin);
  EXPECT_EQ(built[Screen::kLogin], 2);
}

TEST_F(ScreenFlowTest, TheUpdateButtonOpensTheStorePageEveryTimeAndTheScreenStays) {
  shell->show_screen(Screen::kUpdate);
  ASSERT_NE(find("update_inter"), nullptr);
  EXPECT_EQ(find("update_inter")->alpha(), 0.0);
  advance(500);
  tap("update_button");
  tap("update_button");
  EXPECT_EQ(system.opened(), (std::vector<std::string>{kStoreLink, kStoreLink}));
  // A minute without a change shows that this screen, unlike the splash, has no wait that leads
  // on.
  advance(60000);
  EXPECT_EQ(shell->current_screen(), Screen::kUpdate);
}

TEST_F(ScreenFlowTest, ANumberIsStoredAsItsDecimalText) {
  shell->writedata(0, "notification");
  shell->writedata(12, "unread");
  shell->writedata(2.5, "x");
  EXPECT_EQ(store.entries().at("notification"), "0");
  EXPECT_EQ(store.entries().at("unread"), "12");
  EXPECT_EQ(store.entries().at("x"), "2.5");
}

using PushTest = ShellFixture;

TEST_F(PushTest, SetUpGivesTheSettingsAndRegistersTheHandlerOnceAcrossRetries) {
  const size_t level1 = start_to_check();
  ASSERT_TRUE(push.settings().has_value());
  EXPECT_TRUE(push.settings()->auto_register);
  EXPECT_FALSE(push.settings()->in_app_alerts);
  EXPECT_TRUE(push.settings()->logging);
  EXPECT_EQ(push.init_app_ids(), std::vector<std::string>{"kestrum-demo-push"});
  http.fail(level1);
  tap("retry_button");
  // The retry initialises the push client a second time, yet the handler count below stays at 1.
  EXPECT_EQ(push.init_app_ids().size(), 2u);
  EXPECT_EQ(push.handler_count(), 1u);

  push.report_ids("user-1", "reg-1");
  push.report_ids("user-2", "reg-2");
  // A later report replaces the earlier id.
  EXPECT_EQ(shell->onesignal_id(), "user-2");

  shell->show_screen(Screen::kExplorer);
  push.deliver(PushNotification{{{"foo", "bar"}}});
  EXPECT_EQ(pushes[Screen::kExplorer], 1);
  // A push counts as marked when "foo" is "bar"; the right key with another value, or the right
  // value under another key, is ignored.
  push.deliver(PushNotification{{{"foo", "baz"}}});
  push.deliver(PushNotification{{{"other", "bar"}}});
  EXPECT_EQ(pushes[Screen::kExplorer], 1);
  shell->show_screen(Screen::kLogin);
  push.deliver(PushNotification{{{"foo", "bar"}}});
  // Even a marked push does not reach the login content, and the explorer, no longer shown, gets
  // nothing more either.
  EXPECT_EQ(pushes[Screen::kLogin], 0);
  EXPECT_EQ(pushes[Screen::kExplorer], 1);
}

TEST_F(PushTest, WithoutPushSupportNothingIsRegisteredAndStartUpGoesOn) {
  push.set_init_answer(false);
  // Checks by itself that the shell arrives at the connection check, which is how the refusal is
  // shown not to hold up start-up.
  start_to_check();
  EXPECT_EQ(push.handler_count(), 0u);
  EXPECT_FALSE(push.ids_requested());
  EXPECT_FALSE(shell->onesignal_id().has_value());
}

TEST_F(PushTest, AReportAfterTheRootIsGoneIsDropped) {
  shell->start();
  shell.reset();
  push.report_ids("user-1", "reg-1");
  push.deliver(PushNotification{{{"foo", "bar"}}});
  // The counters belong to the fixture and outlive the root, so they can still be read here.
  EXPECT_EQ(pushes[Screen::kExplorer], 0);
}

TEST_F(ScreenFlowTest, ARootGoneBeforeItsWaitsEndLeavesNothingToRun) {
  shell->start();
  shell.reset();
  advance(1000);  // the logo's wait would send the level 1 check now
  EXPECT_EQ(http.count(), 0u);
  shell = make_shell();
  sign_in();
  shell->show_screen(Screen::kSplash);
  shell.reset();
  // Longer than the splash's 3000 ms wait, so a timer left behind would have fired and built an
  // explorer.
  advance(5000);  // and the splash's would move on to the explorer
  EXPECT_EQ(built[Screen::kExplorer], 0);
}

// The handler is keyed by the root's address, which a later root may well get again: a
// stale key left behind would make the client refuse the new root's handler.
TEST_F(PushTest, ARootThatIsGoneLeavesNoHandlerAndANewRootGetsPushes) {
  start_to_check();
  EXPECT_EQ(push.handler_count(), 1u);
  shell.reset();
  // The handler goes with the root at once, without a turn of the loop.
  EXPECT_EQ(push.handler_count(), 0u);
  shell = make_shell();
  start_to_check();
  // One handler and not two: the old root's is gone and the new root's was accepted.
  EXPECT_EQ(push.handler_count(), 1u);
  shell->show_screen(Screen::kExplorer);
  push.deliver(PushNotification{{{"foo", "bar"}}});
  EXPECT_EQ(pushes[Screen::kExplorer], 1);
}

}  // namespace
}  // namespace kestrum::testing
