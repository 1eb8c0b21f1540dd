/*
 * Signs accounts in to the running app, taps its buttons by node name and compares the texts,
 * alphas and stored values it then reports with the demo's data. The two tests that send a
 * notification first open the list and go back, because opening it brings the badge down and
 * counts the earlier notifications as read. The overview test depends on its order too: it looks
 * at the page before and after a master is opened in the same session.
 */
#include <gtest/gtest.h>

#include <string>

#include "app_session_fixture.h"

// The notification badge and list and the overview page over real HTTP, against the demo's
// notifications and overviews and the server's admin commands.
namespace kestrum::e2e {
namespace {

class NotificationFlowTest : public AppSessionTest {
 protected:
  static bool tap(DriverClient& app, const std::string& name) {
    const bool done = app.ok({{"cmd", "tap"}, {"name", name}});
    settle(app, 700);
    return done;
  }
  // Takes the first match, so where several nodes share a name, as `t_txt` may, find's order
  // decides which one is checked.
  static Json node(DriverClient& app, const std::string& name, const std::string& under = "") {
    const Json found = app.find(name, under);
    return found.empty() ? Json() : found.front();
  }
  // Wants full alpha: a badge caught mid-fade, at 0.6 for instance, counts as down.
  static bool badge_up(DriverClient& app) { return node(app, "badge").value("alpha", 0.0) == 1.0; }
  static std::string badge_count(DriverClient& app) { return node(app, "count").value("text", ""); }
};

TEST_F(NotificationFlowTest, TheBadgeShowsTheServersTotalAndTheListCountsAsRead) {
  DriverClient& app = signed_in(1);
  const std::string total = app.store_get("total_notification");
  EXPECT_EQ(total, "15");
  EXPECT_TRUE(badge_up(app));
  EXPECT_EQ(badge_count(app), total);

  ASSERT_TRUE(tap(app, "not_button")) << app.error();
  EXPECT_TRUE(app.shown("notification_list").is_object());
  EXPECT_NE(node(app, "t_txt", "notification_list").value("text", "").find("Welcome, moderator."),
            std::string::npos);
  EXPECT_FALSE(badge_up(app));
  // With all 15 counted as read, the single notification sent below makes the badge say 1 and not
  // 16.
  EXPECT_EQ(app.store_get("notification"), total);

  ASSERT_TRUE(tap(app, "back_button"));
  EXPECT_TRUE(app.shown("master_list").is_object());
  EXPECT_TRUE(app.shown("live_btn").is_object());
  EXPECT_FALSE(app.shown("notification_list").is_object());

  ASSERT_TRUE(server_->admin({"notify", std::to_string(account(1).id), "<b>Shift moved</b>"}));
  // The pushed data carries no count, so the 1 on the badge cannot have been read from the
  // message.
  ASSERT_TRUE(app.ok({{"cmd", "push"}, {"data", {{"foo", "bar"}}}})) << app.error();
  settle(app, 300);
  EXPECT_TRUE(badge_up(app));
  EXPECT_EQ(badge_count(app), "1");
}

// The same road with the real push client: the owner's notify reaches the app through the
// server's gateway, and the badge rises with no command but time passing.
TEST_F(NotificationFlowTest, ANotifyOverThePushGatewayRaisesTheBadgeWithoutATouch) {
  DriverClient& app = launch({"--push", "gateway"});
  ASSERT_EQ(app.wait_for_screen(2, kStartupLimitMs), 2);
  // The push client must have its user_id before the sign-in, so the notify further down is not
  // sent ahead of it.
  ASSERT_FALSE(push_status_when(app, [](const Json& s) { return !s.value("user_id", "").empty(); })
                   .value("user_id", "")
                   .empty());
  sign_in(app, account(1));
  settle(app, 1200);
  ASSERT_TRUE(tap(app, "not_button")) << app.error();
  ASSERT_TRUE(tap(app, "back_button"));
  EXPECT_FALSE(badge_up(app));

  ASSERT_TRUE(
      server_->admin({"notify", std::to_string(account(1).id), "<b>Stand 4 needs stock</b>"}));
  // The wait accepts one or more messages and the assertion exactly one, so a second delivery seen
  // by then fails the test.
  const Json status =
      push_status_when(app, [](const Json& s) { return s.value("received", 0) >= 1; });
  ASSERT_EQ(status.value("received", 0), 1) << status.dump();
  settle(app, 300);
  EXPECT_TRUE(badge_up(app));
  EXPECT_EQ(badge_count(app), "1");
}

TEST_F(NotificationFlowTest, AnAccountWithoutNotificationsSeesTheEmptyNotice) {
  DriverClient& app = signed_in(2);
  EXPECT_FALSE(badge_up(app));
  ASSERT_TRUE(tap(app, "not_button")) << app.error();
  EXPECT_TRUE(app.shown("notification_empty").is_object());
  EXPECT_FALSE(app.shown("notification_list").is_object());
}

TEST_F(NotificationFlowTest, TheOverviewIsTheMasterOpenedLast) {
  DriverClient& app = signed_in(1);
  // Before any master was opened: the hint, and nothing asked.
  ASSERT_TRUE(tap(app, "overview_btn")) << app.error();
  EXPECT_EQ(node(app, "Description", "overview_inter").value("text", ""),
            "Open an event to read its overview.");

  ASSERT_TRUE(tap(app, "live_btn"));
  ASSERT_TRUE(
      app.ok({{"cmd", "tap"}, {"name", "Citrus Fizz Sampling Week"}, {"under", "row_container"}}))
      << app.error();
  // The tap above also names `row_container`, which the tap helper cannot pass on, so its settling
  // is repeated here.
  settle(app, 700);
  ASSERT_TRUE(tap(app, "back_button"));
  ASSERT_TRUE(tap(app, "overview_btn"));
  EXPECT_EQ(node(app, "Description", "overview_inter").value("text", ""), "A week of cold samples");
  EXPECT_NE(node(app, "t_txt", "overview_inter").value("text", "").find("Citrus Fizz launches"),
            std::string::npos);
}

}  // namespace
}  // namespace kestrum::e2e
