#include <algorithm>
#include <map>
#include <ostream>

#include "login_fixture.h"

namespace kestrum::test {
namespace {

constexpr const char* kPassword = "PA55WORD.X";

class LoginRequestTest : public LoginTest {
 protected:
  LoginRequestTest() {
    open_form();
    type_into(form().email_field(), "anna@venue.com");
    type_into(form().password_field(), kPassword);
    blur();
  }
  void expect_password_never_logged() {
    for (const std::string& line : log.lines())
      EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  }
};

TEST_F(LoginRequestTest, ASecondTapWhileTheRequestIsOutDoesNothing) {
  tap(form().login_button());
  EXPECT_FALSE(form().login_button().enabled());
  tap(form().login_button());
  advance(300);
  tap(form().login_button());
  EXPECT_EQ(access_requests().size(), 1u);

  // The busy indicator shows, fades in and turns.
  EXPECT_TRUE(form().loading().visible());
  const double angle = form().loading().find_descendant("spinner")->rotation();
  advance(200);
  EXPECT_EQ(form().loading().alpha(), 1);
  EXPECT_NE(form().loading().find_descendant("spinner")->rotation(), angle);
}

struct FailureCase {
  const char* name;
  bool connection_error;
  const char* answer;
  bool store_refuses = false;
  // A debug line the failure must write.
  const char* line = nullptr;
};

// A failing case prints its name, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class LoginFailureTest : public LoginRequestTest,
                         public ::testing::WithParamInterface<FailureCase> {
 protected:
  void fail_last_request() {
    const size_t index = access_requests().back();
    store.set_failing(GetParam().store_refuses);
    if (GetParam().connection_error)
      http.fail(index, HttpErrorKind::kConnect);
    else
      http.complete(index, GetParam().answer);
  }
};

TEST_P(LoginFailureTest, ShowsTheErrorAndGivesTheButtonBack) {
  // The previous user's id and role, as a log-out leaves them.
  shell.writedata("9", "idnum");
  shell.writedata("1", "role");
  Node& error = form().error();
  Node& loading = form().loading();
  EXPECT_EQ(error.alpha(), 0);

  tap(form().login_button());
  advance(100);
  fail_last_request();
  EXPECT_TRUE(form().login_button().enabled());
  advance(500);
  EXPECT_EQ(error.alpha(), 1);
  EXPECT_EQ(loading.alpha(), 0);
  EXPECT_TRUE(loading.visible());
  advance(500);
  EXPECT_FALSE(loading.visible());  // hidden 1000 ms after the failure

  // Nothing is stored: no part of the new identity beside the old one.
  store.set_failing(false);
  EXPECT_EQ(store.entries(),
            (std::map<std::string, std::string, std::less<>>{{"idnum", "9"}, {"role", "1"}}));
  if (GetParam().line != nullptr) {
    const auto lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), GetParam().line), lines.end());
  }
  // No splash, no explorer: the login stays, and the next tap sends again and fades the
  // error out.
  advance(4000);
  EXPECT_EQ(shell.current_screen(), Screen::kLogin);
  tap(form().login_button());
  EXPECT_EQ(access_requests().size(), 2u);
  advance(500);
  EXPECT_EQ(error.alpha(), 0);
  EXPECT_EQ(loading.alpha(), 1);
  expect_password_never_logged();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFailureTest,
    ::testing::Values(FailureCase{"Refused", false, "filename=no"},
                      FailureCase{"NoConnection", true, ""},
                      // An answer that names nobody cannot sign anybody in.
                      FailureCase{"NoIdentity", false, "filename=ok&username=ANNA"},
                      // A sign-in the device cannot keep is none.
                      FailureCase{"StoreRefuses", false,
                                  "filename=ok&username=ANNA&role=2&idnum=41", true,
                                  "The device could not keep the sign-in"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LoginRequestTest, SuccessStoresTheIdentityThenShowsTheSplashThenTheExplorer) {
  shell.writedata("OLD", "username");
  tap(form().login_button());
  advance(200);
  http.complete(access_requests().back(), "filename=ok&username=Anna%20Lee&role=2&idnum=4711");

  EXPECT_EQ(shell.getdata("username"), "Anna Lee");
  EXPECT_EQ(shell.getdata("role"), "2");
  EXPECT_EQ(shell.getdata("idnum"), "4711");
  EXPECT_EQ(log.take_new(), (std::vector<std::string>{"Uploaded to: ok", "Anna Lee", "4711"}));

  // The button takes taps again while the splash is 1000 ms away.
  EXPECT_TRUE(form().login_button().enabled());
  advance(999);
  EXPECT_EQ(shell.current_screen(), Screen::kLogin);
  advance(1);
  EXPECT_EQ(shell.current_screen(), Screen::kSplash);
  advance(2999);
  EXPECT_EQ(shell.current_screen(), Screen::kSplash);
  advance(1);
  EXPECT_EQ(shell.current_screen(), Screen::kExplorer);
  expect_password_never_logged();
}

TEST_F(LoginRequestTest, AnAnswerAfterTheScreenIsGoneIsIgnored) {
  tap(form().login_button());
  const size_t index = access_requests().back();
  shell.show_screen(Screen::kExplorer);
  advance(10);
  EXPECT_TRUE(http.complete(index, "filename=ok&username=ANNA&role=1&idnum=1"));
  advance(2000);
  EXPECT_EQ(shell.getdata("username"), "none");
  EXPECT_EQ(shell.current_screen(), Screen::kExplorer);
}

// The second that follows an answer belongs to the form: leaving the screen drops it.
TEST_F(LoginRequestTest, TheWaitAfterAnAnswerGoesWithTheForm) {
  for (const char* answer : {"filename=no", "filename=ok&username=ANNA&role=1&idnum=1"}) {
    shell.show_screen(Screen::kLogin);
    advance(600);
    open_form();
    tap(form().login_button());
    http.complete(access_requests().back(), answer);
    advance(500);
    shell.show_screen(Screen::kExplorer);
    advance(2000);
    EXPECT_EQ(shell.current_screen(), Screen::kExplorer) << answer;
  }
}

}  // namespace
}  // namespace kestrum::test
