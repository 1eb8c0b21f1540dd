/*
 * Drives the explorer header's options panel and the logout behind it with simulated taps and a
 * clock that the tests move by hand. A panel must be open before a tap on it or on its logout
 * button means anything, so the logout tests go through open(), which waits out the bounce. The
 * later tests then look for leftovers of the explorer: tweens, log ticks, stage listeners, late
 * answers and stored data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "explorer_fixture.h"
#include "protocol/request_url.h"

namespace kestrum::testing {
namespace {

// The elastic ease-out of a 0 → 1 bounce after `t` of its `d` seconds.
double elastic(double t, double d) {
  // With d = 1 the period p is 0.3. At t = 0.5 the decay is 2^-5 = 0.03125 and the sine is 0.5,
  // giving 1.0156, a slight overshoot. At t = 0 the sine is -1, giving 0.
  const double u = t / d, p = 0.3 * d;
  return 1 + std::pow(2, -10 * u) * std::sin((u * d - p / 4) * 2 * std::numbers::pi / p);
}

class OptionsTest : public ExplorerTest {
 protected:
  Node& panel() { return header().option_bg(); }
  // A tap on the panel away from the logout button.
  void tap_panel() {
    // The bounds are read at the moment of the tap, so the panel must already have bounced open
    // for the 40-pixel inset to land on it.
    const Rect b = panel().stage_bounds();
    tap_at(b.x + 40, b.y + 40);
  }
};

TEST_F(OptionsTest, TheOptionsPanelBouncesOpen) {
  tap(header().option_button());
  EXPECT_TRUE(panel().visible());
  EXPECT_EQ(panel().alpha(), 0);
  EXPECT_EQ(panel().scale_x(), 0);
  advance(500);
  EXPECT_DOUBLE_EQ(panel().alpha(), 1);
  EXPECT_NEAR(panel().scale_x(), elastic(0.5, 1), 0.02);
  EXPECT_NEAR(panel().scale_y(), elastic(0.5, 1), 0.02);
  advance(500);
  // The curve itself ends near 1.0005 at t = d, so an exact 1 requires the tween to set its end
  // value on the last step.
  EXPECT_DOUBLE_EQ(panel().scale_x(), 1);
  EXPECT_DOUBLE_EQ(panel().scale_y(), 1);
}

TEST_F(OptionsTest, ATapOnThePanelFadesItAndHidesItAtOneSecond) {
  tap(header().option_button());
  advance(1000);
  tap_panel();
  advance(250);
  EXPECT_GT(panel().alpha(), 0);
  EXPECT_LT(panel().alpha(), 1);
  // 250 + 749 = 999 ms after the tap the panel is still visible; the next millisecond hides it.
  advance(749);
  EXPECT_TRUE(panel().visible());
  advance(1);
  EXPECT_FALSE(panel().visible());
  // Closed, the panel's handlers are gone: a tap where it was does nothing.
  EXPECT_TRUE(panel().on_tap().empty());
  EXPECT_TRUE(header().logout_button().on_tap().empty());
}

TEST_F(OptionsTest, APanelReopenedWithinThatSecondStaysOpen) {
  tap(header().option_button());
  advance(1000);
  tap_panel();
  advance(600);
  tap(header().option_button());
  // The reopening comes 600 ms into the close. Waiting 2000 ms more passes the 1000 ms mark, where
  // a hide left over from the first close would strike.
  advance(2000);
  EXPECT_TRUE(panel().visible());
  EXPECT_DOUBLE_EQ(panel().alpha(), 1);
}

class LogoutTest : public OptionsTest {
 protected:
  // writedata takes the value first and the key second. The three values differ, so a mix-up
  // between keys would show in the test.
  LogoutTest() {
    shell.writedata("4", "notification");
    shell.writedata("6", "total_notification");
    shell.writedata("2", "unread");
  }
  void open() {
    tap(header().option_button());
    advance(1000);
  }
  void log_out() {
    open();
    tap(header().logout_button());
  }
};

TEST_F(LogoutTest, LogoutRemovesOnlyTheUsernameAndShowsTheLogin) {
  const size_t sent = http.count();
  Node* option_bg = &panel();
  open();
  // Counted once the panel is open, and again right after the tap with no time passing, so the
  // difference is what the logout started.
  const int tweens = shell.tween_count();
  tap(header().logout_button());
  // The tap ran logout alone: the panel's close handler was gone before the tap reached it,
  // so no fade-out started beside the login screen's own entry.
  EXPECT_TRUE(option_bg->on_tap().empty());
  const int logout_tweens = shell.tween_count() - tweens;
  advance(600);
  const int before_entry = shell.tween_count();
  // Showing the login directly gives the number of tweens its entry starts alone; the logout must
  // have started exactly as many.
  shell.show_screen(Screen::kLogin);
  EXPECT_EQ(logout_tweens, shell.tween_count() - before_entry);

  EXPECT_EQ(shell.current_screen(), Screen::kLogin);
  EXPECT_EQ(shell.getdata("username"), "none");
  EXPECT_EQ(shell.getdata("role"), "1");
  EXPECT_EQ(shell.getdata("idnum"), "77");
  EXPECT_EQ(shell.getdata("notification"), "4");
  EXPECT_EQ(shell.getdata("total_notification"), "6");
  EXPECT_EQ(shell.getdata("unread"), "2");
  EXPECT_EQ(http.count(), sent);
}

TEST_F(LogoutTest, NothingOfTheExplorerRunsAfterLogout) {
  // A request out under the overlay, its countdown running.
  overview().show_overlay();
  // Both handlers abort, so an answer or a retry that reaches the explorer kills the test run
  // instead of passing unnoticed.
  overview().begin_request().send_feed<std::vector<protocol::ListingRecord>>(
      OverlayStep::fileLoaded, protocol::plain_get(std::string(kExplorerBase) + "/probe.php"),
      protocol::read_listing_records, [](std::vector<protocol::ListingRecord>) { std::abort(); },
      RetryHandler{ListenerKey{this, nullptr}, [] { std::abort(); }});
  advance(4000);
  ASSERT_TRUE(shown("mc_timeout"));
  open();
  // Drops the ticks logged before the logout, so that the loop below sees only later lines.
  log.take_new();
  tap(header().logout_button());
  advance(20000);
  for (const std::string& line : log.take_new())
    EXPECT_EQ(line.rfind("tick", 0), std::string::npos);
  answer("probe.php", "<records/>");
  // Moves on the login screen reach no explorer listener.
  press(240, 400);
  move(240, 600);
  release(240, 600);
  EXPECT_EQ(stage.on_move().size(), 0u);
  EXPECT_EQ(shell.current_screen(), Screen::kLogin);
}

TEST_F(LogoutTest, ANewSignInStartsTheExplorerFromItsSetUpState) {
  // Each value set here differs from the one expected after the new sign-in, so state that merely
  // survived cannot pass.
  header().set_mode(3);
  explorer().navigation().ismaster = false;
  explorer().navigation().status_live_past = "past";
  overview().inner().set_visible(true);
  log_out();
  advance(600);
  // The logout removed the username, so it has to be stored again before entering.
  shell.writedata("ANNA", "username");
  enter();
  EXPECT_EQ(header().mode(), 1);
  EXPECT_EQ(explorer().navigation().status_live_past, "live");
  EXPECT_EQ(explorer().navigation().status_last, "live");
  EXPECT_TRUE(explorer().navigation().ismaster);
  for (const char* layer :
       {"inner", "camera_canvas", "checkinRecord_inter", "notification_list", "notification_empty",
        "overview_inter", "no_live_event", "no_past_event", "checking"}) {
    EXPECT_FALSE(find(layer)->visible()) << layer;
  }
  EXPECT_EQ(find("overview_inter")->x(), -480);
  EXPECT_EQ(explorer().bigPhoto().x(), 480);
  EXPECT_EQ(text_of("signed_in_user"), "ANNA");
}

}  // namespace
}  // namespace kestrum::testing
