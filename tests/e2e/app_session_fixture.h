#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "demo_server.h"
#include "driver_client.h"

// `kestrum --driver` against the reference server with its demo data, both in a temporary
// folder that is kept when a test fails; a sign-in through the form as a person does it.
namespace kestrum::e2e {

namespace fs = std::filesystem;
using Json = DriverClient::Json;

// Virtual time the start-up may take: the logo, the check and its answers.
inline constexpr int64_t kStartupLimitMs = 15000;

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    text.append(chunk, static_cast<size_t>(in.gcount()));
  return text;
}

// The push client's status once `done` holds, waiting in real time (nothing moves virtual
// time, so no touch and no timer of the app's plays a part); the last status otherwise.
inline Json push_status_when(DriverClient& app, const std::function<bool(const Json&)>& done) {
  Json status;
  for (int i = 0; i < 100; ++i) {
    status = app.send({{"cmd", "push_status"}});
    if (done(status)) break;
    app.send({{"cmd", "settle"}, {"timeout_ms", 100}});
    usleep(50 * 1000);
  }
  return status;
}

class AppSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestrum-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    server_ = std::make_unique<DemoServer>(KESTRUM_SERVER_PROGRAM, dir_ + "/server",
                                           dir_ + "/server.log");
    ASSERT_TRUE(server_->start()) << server_->error();
    ASSERT_FALSE(server_->accounts().empty()) << "the demo printed no accounts";
    base_url_ = server_->base_url();
  }

  void TearDown() override {
    if (driver_) driver_->quit();
    server_->stop();
    if (!HasFailure())
      fs::remove_all(dir_);
    else
      std::cerr << "kept the logs in " << dir_ << "\n";
  }

  // A new app process on the same store, as after closing and opening the app.
  DriverClient& launch(const std::vector<std::string>& extra = {}) {
    if (driver_) driver_->quit();
    driver_ = std::make_unique<DriverClient>();
    std::vector<std::string> args{"--base-url", base_url_, "--data-dir", dir_ + "/app"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_TRUE(driver_->start(KESTRUM_APP_PROGRAM, args, dir_ + "/driver.log"))
        << driver_->error();
    return *driver_;
  }

  const DemoAccount& account(int role) {
    const auto& all = server_->accounts();
    auto it = std::find_if(all.begin(), all.end(), [&](auto& a) { return a.role == role; });
    return it != all.end() ? *it : all.front();
  }

  // A fresh launch signed in as the demo account of `role`, the explorer's first list in.
  DriverClient& signed_in(int role = 1, const std::vector<std::string>& extra = {}) {
    DriverClient& app = launch(extra);
    EXPECT_EQ(app.wait_for_screen(2, kStartupLimitMs), 2);
    sign_in(app, account(role));
    settle(app, 1200);
    return app;
  }

  // Lets answers in while virtual time moves on by `ms`.
  static void settle(DriverClient& app, int64_t ms) {
    for (int64_t t = 0; t < ms; t += 100) {
      app.send({{"cmd", "settle"}, {"timeout_ms", 5000}});
      app.send({{"cmd", "advance"}, {"ms", 100}});
    }
  }

  // The row titles on screen, in listing order.
  static std::vector<std::string> titles(DriverClient& app) {
    std::vector<std::string> out;
    for (const Json& node : app.find("titlename_", "row_container"))
      if (node.value("shown", false)) out.push_back(node.value("text", ""));
    return out;
  }

  // `name`_x1.png and `name`_x2.png into the folder the environment variable `folder_variable`
  // names, when it is set.
  static void screenshots(const char* folder_variable, DriverClient& app, const std::string& name) {
    const char* dir = std::getenv(folder_variable);
    if (dir == nullptr) return;
    fs::create_directories(dir);
    for (int scale : {1, 2}) {
      const std::string path =
          std::string(dir) + "/" + name + "_x" + std::to_string(scale) + ".png";
      EXPECT_TRUE(app.ok({{"cmd", "screenshot"}, {"path", path}, {"scale", scale}})) << path;
    }
  }

  // One finger drags the content up by about 600 px, and the fling runs out.
  static void drag_up(DriverClient& app) {
    app.ok({{"cmd", "press"}, {"x", 240}, {"y", 740}});
    for (int y = 700; y >= 140; y -= 40) {
      app.ok({{"cmd", "move"}, {"x", 240}, {"y", y}});
      app.ok({{"cmd", "advance"}, {"ms", 16}});
    }
    app.ok({{"cmd", "release"}, {"x", 240}, {"y", 140}});
    app.ok({{"cmd", "advance"}, {"ms", 2500}});
  }

  // Drags until `name` under `under` can be tapped, and taps it; false if it never comes
  // into view. A tap by name only reaches what is in view, as a finger would.
  static bool tap_below_fold(DriverClient& app, const std::string& name, const std::string& under) {
    for (int i = 0; i < 6; ++i) {
      if (app.ok({{"cmd", "tap"}, {"name", name}, {"under", under}})) return true;
      drag_up(app);
    }
    return false;
  }

  // The page's back button, and the way back played out.
  static void back(DriverClient& app) {
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "back_button"}})) << app.error();
    settle(app, 700);
  }

  // From the master list through day `day` of `master` to the project page of `project`.
  static void open_project(DriverClient& app, const std::string& master, size_t day,
                           const std::string& project) {
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", master}, {"under", "row_container"}}))
        << app.error();
    settle(app, 700);
    const std::vector<std::string> days = titles(app);
    ASSERT_GT(days.size(), day);
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", days[day]}, {"under", "row_container"}}));
    settle(app, 700);
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", project}, {"under", "row_container"}}))
        << app.error();
    settle(app, 700);
  }

  // Through the intro, into the form, and signed in by taps and typing.
  void sign_in(DriverClient& app, const DemoAccount& who) {
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "login_button"}, {"under", "login_scene1"}}))
        << app.error();
    app.ok({{"cmd", "advance"}, {"ms", 1100}});
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "email_field"}})) << app.error();
    // Typed in lower case, as people do: the field enters capitals.
    std::string email = who.email;
    std::transform(email.begin(), email.end(), email.begin(), ::tolower);
    ASSERT_TRUE(app.ok({{"cmd", "type"}, {"text", email}})) << app.error();
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "password_field"}})) << app.error();
    ASSERT_TRUE(app.ok({{"cmd", "type"}, {"text", who.password}})) << app.error();
    EXPECT_EQ(app.shown("email_field").value("text", ""), who.email);
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "login_button"}, {"under", "login_scene2"}}))
        << app.error();
    ASSERT_EQ(app.wait_for_screen(4, 5000), 4) << "no welcome splash after signing in";
    EXPECT_EQ(app.store_get("idnum"), std::to_string(who.id));
    ASSERT_EQ(app.wait_for_screen(3, 3500), 3) << "the explorer did not follow the splash";
    expect_not_logged(app, who.password);
  }

  // Neither the app's debug lines nor anything the app or the server wrote to its log
  // files holds the secret.
  void expect_not_logged(DriverClient& app, const std::string& secret) {
    for (const std::string& line : app.log_lines())
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    for (const char* file : {"/driver.log", "/server.log"}) {
      EXPECT_EQ(read_file(dir_ + file).find(secret), std::string::npos) << file;
    }
  }

  std::string dir_;
  std::string base_url_;
  std::unique_ptr<DemoServer> server_;
  std::unique_ptr<DriverClient> driver_;
};

}  // namespace kestrum::e2e
