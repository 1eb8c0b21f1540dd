#include "login_fixture.h"

namespace kestrum::test {
namespace {

TEST_F(LoginTest, FormWaitsOffStageToTheRight) {
  EXPECT_EQ(screen().intro().node().x(), 0);
  EXPECT_EQ(form().node().x(), 480);
  EXPECT_EQ(form().node().width(), 480);
  EXPECT_EQ(form().node().name(), "login_scene2");
  EXPECT_EQ(form().node().parent(), shell.login_bg());
}

TEST_F(LoginTest, SlidesInOverOneSecondAndBackInHalfAndOne) {
  Node& intro = screen().intro().node();
  Node& panel = form().node();

  tap(screen().intro().login_button());
  advance(500);
  // Quintic ease-out: most of the way after half the time, not yet there.
  EXPECT_LT(intro.x(), -40);
  EXPECT_GT(intro.x(), -50);
  EXPECT_GT(panel.x(), 0);
  EXPECT_LT(panel.x(), 48);
  advance(500);
  EXPECT_EQ(intro.x(), -50);
  EXPECT_EQ(panel.x(), 0);

  tap(form().back_button());
  advance(500);
  EXPECT_EQ(intro.x(), 0);  // the intro's way back takes 0.5 s
  EXPECT_GT(panel.x(), 400);
  EXPECT_LT(panel.x(), 480);
  advance(500);
  EXPECT_EQ(panel.x(), 480);

  // The intro's button works again once the form is out.
  tap(screen().intro().login_button());
  advance(1000);
  EXPECT_EQ(intro.x(), -50);
  EXPECT_EQ(panel.x(), 0);
}

}  // namespace
}  // namespace kestrum::test
