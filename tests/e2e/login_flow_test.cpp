/*
 * Drives the app through start, sign-in, sign-out, a required update, a lost server and push
 * registration, checking screen numbers, named nodes and stored values. A test launches the app
 * and waits for a screen; several sign in and launch again to see what the stored sign-in leads
 * to. Here 2 is the login, 3 the explorer, 5 the update request and 6 the screen with the retry
 * panel. Changes on the server's side go through its admin commands.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <functional>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app_session_fixture.h"

// The first road through the app, over real HTTP: `kestrum --driver` against the
// reference server with its demo data in a temporary folder.
namespace kestrum::e2e {
namespace {

using LoginFlowTest = AppSessionTest;

bool has_line(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

TEST_F(LoginFlowTest, SignInThenRestartGoesStraightToTheExplorer) {
  DriverClient& app = launch();
  ASSERT_EQ(app.wait_for_screen(2, kStartupLimitMs), 2) << "a fresh start shows the login";
  const DemoAccount& who = account(1);
  sign_in(app, who);
  // "none" is what the store holds after a sign-out, as the tests below check.
  EXPECT_NE(app.store_get("username"), "none");
  EXPECT_EQ(app.store_get("role"), std::to_string(who.role));

  // No sign-in this time: the stored one has to carry the app past the login.
  DriverClient& again = launch();
  ASSERT_EQ(again.wait_for_screen(3, kStartupLimitMs), 3);
  EXPECT_TRUE(has_line(again.log_lines(), "Connected to server level 2 pass"));
}

TEST_F(LoginFlowTest, TheServerSigningTheUserOutBringsBackTheLogin) {
  DriverClient& app = launch();
  ASSERT_EQ(app.wait_for_screen(2, kStartupLimitMs), 2);
  const DemoAccount& who = account(3);
  sign_in(app, who);
  // The app is closed first, so the sign-out meets it at its next start rather than while it runs.
  app.quit();

  ASSERT_TRUE(server_->admin({"signout", std::to_string(who.id)}));
  DriverClient& again = launch();
  ASSERT_EQ(again.wait_for_screen(2, kStartupLimitMs), 2);
  EXPECT_EQ(again.store_get("username"), "none");
}

TEST_F(LoginFlowTest, ANewServerVersionAsksForTheUpdate) {
  DriverClient& app = launch();
  ASSERT_EQ(app.wait_for_screen(2, kStartupLimitMs), 2);
  sign_in(app, account(2));
  app.quit();

  // A sign-in is stored by now, so reaching 5 instead of 3 shows that the version counts before
  // it.
  ASSERT_TRUE(server_->admin({"required-version", "99.0.0"}));
  DriverClient& again = launch();
  ASSERT_EQ(again.wait_for_screen(5, kStartupLimitMs), 5);
  EXPECT_TRUE(again.shown("update_button").is_object());
}

TEST_F(LoginFlowTest, TheExplorersLogoutReturnsToTheLoginKeepingRoleAndId) {
  DriverClient& app = launch();
  ASSERT_EQ(app.wait_for_screen(2, kStartupLimitMs), 2);
  const DemoAccount& who = account(2);
  sign_in(app, who);
  app.ok({{"cmd", "advance"}, {"ms", 600}});
  // Mode 1: the tabs, the title and the master label; no back button.
  EXPECT_TRUE(app.shown("live_btn", "back").is_object());
  EXPECT_TRUE(app.shown("header_text", "back").is_object());
  EXPECT_TRUE(app.shown("master_list", "back").is_object());
  // Passes for a hidden node and for one that does not exist, as `shown` gives null for either.
  EXPECT_FALSE(app.shown("back_button", "back").is_object());

  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "option_button"}})) << app.error();
  app.ok({{"cmd", "advance"}, {"ms", 1100}});
  ASSERT_TRUE(app.shown("option_bg").is_object());
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "logout_button"}})) << app.error();
  ASSERT_EQ(app.wait_for_screen(2, 1000), 2) << "logout did not show the login";
  EXPECT_EQ(app.store_get("username"), "none");
  EXPECT_EQ(app.store_get("role"), std::to_string(who.role));
  EXPECT_EQ(app.store_get("idnum"), std::to_string(who.id));
}

TEST_F(LoginFlowTest, AStoppedServerOffersTheRetryWithTheNoConnectionIcon) {
  // Stopped before the launch, so even the first request finds no server.
  server_->stop();
  DriverClient& app = launch();
  ASSERT_EQ(app.wait_for_screen(6, kStartupLimitMs), 6);
  // The failure comes back at once; give it a moment of virtual time to show.
  for (int i = 0; i < 20 && !app.shown("mc_retry").is_object(); ++i) {
    // Up to 20 rounds, 2000 ms of virtual time. Settling first lets the failed request be handled
    // before time moves on.
    app.ok({{"cmd", "settle"}, {"timeout_ms", 5000}});
    app.ok({{"cmd", "advance"}, {"ms", 100}});
  }
  const Json retry = app.shown("mc_retry");
  ASSERT_TRUE(retry.is_object()) << "no retry panel";
  EXPECT_TRUE(app.shown("retry_button", "mc_retry").is_object());
  const Json icon = app.shown("error_icon");
  ASSERT_TRUE(icon.is_object());
  EXPECT_EQ(icon.value("state", 0), 2);
  // Looked up with `find`, since `shown` would give null for a hidden node. The countdown must
  // exist, and one without a "shown" value counts as shown and fails.
  const Json countdown = app.find("mc_timeout");
  ASSERT_FALSE(countdown.empty());
  EXPECT_FALSE(countdown.front().value("shown", true));
}

TEST_F(LoginFlowTest, ThePushGatewayCarriesTheDeviceFromLaunchToANotification) {
  DriverClient& app = launch({"--push", "gateway"});
  // An empty or missing id means not registered yet; the assertion below catches one that never
  // came.
  const Json registered =
      push_status_when(app, [](const Json& s) { return !s.value("user_id", "").empty(); });
  EXPECT_EQ(registered.value("kind", ""), "gateway");
  EXPECT_EQ(registered.value("init", false), true);
  const std::string push_user = registered.value("user_id", "");
  ASSERT_FALSE(push_user.empty()) << registered.dump();
  ASSERT_EQ(app.wait_for_screen(2, kStartupLimitMs), 2);
  const DemoAccount& who = account(3);
  sign_in(app, who);
  // The login carried the id and the welcome splash tagged the device: its pushes route.
  app.send({{"cmd", "settle"}, {"timeout_ms", 3000}});
  const auto devices = server_->admin_output({"push", "devices"});
  ASSERT_TRUE(devices.has_value());
  EXPECT_NE(devices->find(push_user), std::string::npos) << *devices;
  // The group is the user's id, which ties the device to the account signed in above.
  EXPECT_NE(devices->find("Group=" + std::to_string(who.id)), std::string::npos) << *devices;
  EXPECT_NE(devices->find("routes to user " + std::to_string(who.id)), std::string::npos)
      << *devices;

  // A notification the owner sends reaches the running app without a touch.
  ASSERT_TRUE(server_->admin({"notify", std::to_string(who.id), "<b>Stand 4 needs stock</b>"}));
  // Waits for at least one, then checks for exactly one, so a notification already counted twice
  // fails.
  const Json received =
      push_status_when(app, [](const Json& s) { return s.value("received", 0) >= 1; });
  EXPECT_EQ(received.value("received", 0), 1) << received.dump();
  EXPECT_EQ(app.screen(), 3);
}

TEST_F(LoginFlowTest, WithoutAGatewayTheAppSignsInAsOnAPlatformWithoutPush) {
  server_->stop();
  server_ =
      std::make_unique<DemoServer>(KESTRUM_SERVER_PROGRAM, dir_ + "/server", dir_ + "/server.log");
  ASSERT_TRUE(server_->start({"--no-push"})) << server_->error();
  // The replacement may listen on another port, so the address is renewed before the app is
  // launched.
  base_url_ = server_->base_url();
  DriverClient& app = launch({"--push", "gateway"});
  ASSERT_EQ(app.wait_for_screen(2, kStartupLimitMs), 2);
  const Json status = app.send({{"cmd", "push_status"}});
  EXPECT_EQ(status.value("init", false), true);
  // The fallback "x" makes a missing id fail: it has to be there and be empty.
  EXPECT_EQ(status.value("user_id", "x"), "");
  sign_in(app, account(1));
  // The login sent "null": no device was recorded for the user.
  const auto devices = server_->admin_output({"push", "devices"});
  // No value means the command failed; an empty text means it ran and listed no device.
  ASSERT_TRUE(devices.has_value());
  EXPECT_EQ(*devices, "");
}

}  // namespace
}  // namespace kestrum::e2e
