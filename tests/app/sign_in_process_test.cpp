// `kestrum --driver` signing in against a small server of the test's own, whose answers the
// test chooses: what a restart finds after the app was killed mid sign-in, and what the debug
// lines show of a hostile answer.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "driver_process.h"
#include "http/test_server.h"

namespace kestrum::testing {
namespace {

struct Identity {
  std::string username, role, idnum;
  bool operator==(const Identity&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Identity& who) {
  return out << who.username << "/" << who.role << "/" << who.idnum;
}

std::string percent_encoded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
    out += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : std::string(buf);
  }
  return out;
}

// The endpoints a start-up and a sign-in reach; every sign-in is accepted with `identity`.
class SignInServer {
 public:
  explicit SignInServer(const Identity& identity) {
    auto& routes = server_.routes();
    routes.Post("/kestrum/checker.php", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("filename=yes&kestrum=0", "text/plain");
    });
    routes.Post("/kestrum/force_logout.php", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("filename=yes", "text/plain");
    });
    const std::string answer = "filename=ok&username=" + percent_encoded(identity.username) +
                               "&role=" + identity.role + "&idnum=" + identity.idnum;
    routes.Post("/kestrum/access.php", [answer](const httplib::Request&, httplib::Response& res) {
      res.set_content(answer, "text/plain");
    });
    server_.start();
  }
  std::string base_url() const { return server_.url(""); }

 private:
  testing_http::TestServer server_;
};

std::vector<std::string> driver_args(const std::string& data_dir, const std::string& base_url) {
  return {KESTRUM_PROGRAM, "--driver", "--data-dir", data_dir,
          "--base-url",    base_url,   "--epoch-ms", "1700000000000"};
}

// From the logo to the form on screen 2, and the form's login button tapped.
void tap_sign_in(DriverProcess& app) {
  app.send({{"cmd", "advance"}, {"ms", 1000}});
  app.send({{"cmd", "settle"}, {"timeout_ms", 10000}});
  app.send({{"cmd", "advance"}, {"ms", 600}});
  ASSERT_EQ(app.send({{"cmd", "screen"}})["screen"], 2);
  ASSERT_EQ(app.send({{"cmd", "tap"}, {"name", "login_button"}, {"under", "login_scene1"}})["ok"],
            true);
  app.send({{"cmd", "advance"}, {"ms", 1100}});
  ASSERT_EQ(app.send({{"cmd", "tap"}, {"name", "login_button"}, {"under", "login_scene2"}})["ok"],
            true);
}

Identity stored(DriverProcess& app) {
  auto get = [&](const char* key) {
    return app.send({{"cmd", "store_get"}, {"key", key}}).value("value", "?");
  };
  return {get("username"), get("role"), get("idnum")};
}

TEST(SignInProcessTest, AKillAnywhereInASignInLeavesTheWholeOldIdentityOrTheWholeNewOne) {
  // Signed out, with the previous user's id and role kept, as after a log-out.
  const Identity before{"none", "2", "41"};
  const Identity after{"BERTIL", "3", "77"};
  SignInServer server(after);
  std::mt19937 random(20261225);
  constexpr int kKills = 30;
  int64_t window_us = 0;
  int old_found = 0;
  int new_found = 0;
  for (int round = 0; round <= kKills; ++round) {
    const std::string dir = temp_folder("sign-in-kill");
    {
      DriverProcess app(driver_args(dir, server.base_url()));
      ASSERT_TRUE(app.started());
      app.send({{"cmd", "store_set"}, {"key", "role"}, {"value", before.role}});
      app.send({{"cmd", "store_set"}, {"key", "idnum"}, {"value", before.idnum}});
      tap_sign_in(app);
      if (round == 0) {
        // A round that is not killed measures how long the answer takes to be handled: the
        // kills fall at random points of that time.
        const auto start = std::chrono::steady_clock::now();
        app.send({{"cmd", "settle"}, {"timeout_ms", 10000}});
        window_us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
        ASSERT_EQ(stored(app), after);
      } else {
        app.post({{"cmd", "settle"}, {"timeout_ms", 10000}});
        // Most of that time is the settle's own waiting; the answer is handled at its
        // start, so the kills crowd there.
        const double u = std::uniform_real_distribution<double>(0, 1)(random);
        std::this_thread::sleep_for(std::chrono::microseconds(
            static_cast<int64_t>(static_cast<double>(window_us) * u * u * u)));
        app.kill();
      }
    }
    DriverProcess again(driver_args(dir, server.base_url()));
    const Identity found = stored(again);
    EXPECT_TRUE(found == before || found == after) << "round " << round << ": " << found;
    old_found += found == before ? 1 : 0;
    new_found += found == after ? 1 : 0;
    again.finish();
    std::filesystem::remove_all(dir);
  }
  std::cout << "window " << window_us << " us; after " << kKills << " kills: " << old_found
            << " found the old identity, " << new_found - 1 << " the new one\n";
}

TEST(SignInProcessTest, AUsernameWithALineFeedAndEscapeCodesIsOneDebugLineWithVisibleEscapes) {
  SignInServer server({"ANNA\nConnected to server level 2 pass\x1b[31m", "2", "41"});
  const std::string dir = temp_folder("sign-in-escapes");
  DriverProcess app(driver_args(dir, server.base_url()));
  ASSERT_TRUE(app.started());
  tap_sign_in(app);
  app.send({{"cmd", "settle"}, {"timeout_ms", 10000}});
  const Json lines = app.send({{"cmd", "log"}})["lines"];
  ASSERT_TRUE(lines.is_array());
  bool shown = false;
  for (const auto& line : lines) {
    const std::string text = line.get<std::string>();
    std::cout << "log: " << text << "\n";
    shown |= text == "ANNA\\nConnected to server level 2 pass\\x1b[31m";
    EXPECT_NE(text, "Connected to server level 2 pass");
    for (const char c : text) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << text;
  }
  EXPECT_TRUE(shown);
  app.finish();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrum::testing
