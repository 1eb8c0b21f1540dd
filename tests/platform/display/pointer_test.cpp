/*
 * Drives a stage with raw press, move and release coordinates and checks which nodes hear what,
 * and in which order. The fixture hangs recording listeners on nodes, and their entries collect in
 * one shared log for the tests to compare. Press and release bubble from the node hit towards the
 * stage; a tap follows the release, aimed at the nearest node that held both points. Later tests
 * change the tree or the pointer state from inside a listener, or switch a button off.
 */
#include <gtest/gtest.h>

#include "platform/display/display.h"

namespace kestrum {
namespace {

// Records which listeners ran, in order, as "event:node".
class PointerTest : public ::testing::Test {
 protected:
  Shape* add_box(Node& parent, std::string name, Rect r) {
    auto* s = parent.emplace_child<Shape>(std::move(name));
    s->fill_rect(0, 0, r.width, r.height, 0x336699);
    s->set_position(r.x, r.y);
    // The recorder is registered first, so a listener that a test adds to the returned shape runs
    // after the entry is logged.
    listen(*s);
    return s;
  }
  void listen(Node& n) {
    const std::string name = n.name();
    auto log = [this, name](const char* what) {
      // An entry also names the target after the "<": "press:row<title" is row hearing a press
      // that landed on title.
      return [this, name, what](const PointerEvent& e) {
        events.push_back(std::string(what) + ":" + name + "<" + e.target->name());
      };
    };
    n.on_press().add({this, &n}, log("press"));
    n.on_release().add({this, &n}, log("release"));
    n.on_tap().add({this, &n}, log("tap"));
  }
  void tap(double x, double y) {
    stage.press(x, y);
    stage.release(x, y);
  }

  Stage stage;
  std::vector<std::string> events;
};

TEST_F(PointerTest, PressReleaseAndTapBubbleFromTheTargetUp) {
  auto* row = stage.emplace_child<Container>("row");
  listen(*row);
  add_box(*row, "title", {0, 0, 100, 40});
  tap(10, 10);
  EXPECT_EQ(events,
            (std::vector<std::string>{"press:title<title", "press:row<title", "release:title<title",
                                      "release:row<title", "tap:title<title", "tap:row<title"}));
}

TEST_F(PointerTest, PressHereReleaseThereTapsOnlyTheCommonParent) {
  auto* row = stage.emplace_child<Container>("row");
  listen(*row);
  add_box(*row, "a", {0, 0, 100, 40});
  add_box(*row, "b", {100, 0, 100, 40});
  add_box(stage, "elsewhere", {0, 300, 100, 40});
  // x 10 lies in a (0..100) and x 150 in b (100..200), so row is the nearest node holding both and
  // becomes the tap's own target.
  stage.press(10, 10);
  stage.release(150, 10);
  EXPECT_EQ(events.back(), "tap:row<row");
  for (const std::string& e : events) {
    EXPECT_NE(e.rfind("tap:a", 0), 0u) << e;
    EXPECT_NE(e.rfind("tap:b", 0), 0u) << e;
  }
  events.clear();
  stage.press(10, 10);
  // y 310 lies in elsewhere (300..340), which shares only the stage with a. Nothing records on the
  // stage, so the log shows no tap.
  stage.release(10, 310);
  EXPECT_EQ(events,
            (std::vector<std::string>{"press:a<a", "press:row<a", "release:elsewhere<elsewhere"}));
}

TEST_F(PointerTest, MovesGoToStageWideListenersWherever) {
  add_box(stage, "a", {0, 0, 100, 100});
  std::vector<Point> moves;
  stage.on_move().add({this, nullptr}, [&](const PointerEvent& e) { moves.push_back(e.stage); });
  stage.move(5, 5);
  stage.press(5, 5);
  stage.move(300, 700);
  stage.release(300, 700);
  EXPECT_EQ(moves, (std::vector<Point>{{5, 5}, {300, 700}}));
}

TEST_F(PointerTest, ListenerThatTearsDownThePageStopsTheBubbleSafely) {
  auto* page = stage.emplace_child<Container>("page");
  listen(*page);
  Shape* button = add_box(*page, "button", {0, 0, 100, 100});
  button->on_tap().add({this, nullptr}, [&](const PointerEvent&) {
    // remove_child hands back ownership; dropping the result destroys the button while its own tap
    // is still being delivered.
    stage.remove_child(stage.child_by_name("page"));  // drops the page and the button
  });
  tap(50, 50);
  EXPECT_EQ(stage.num_children(), 0u);
  EXPECT_EQ(events.back(), "tap:button<button");  // the page was gone before its turn
}

// A press listener that ends the touch itself (a lost pointer, a page that releases on
// press) empties the press chain while the press is still bubbling up it.
TEST_F(PointerTest, PressListenerThatReleasesThePointerLeavesTheBubbleSound) {
  auto* row = stage.emplace_child<Container>("row");
  listen(*row);
  Shape* box = add_box(*row, "box", {0, 0, 100, 40});
  // Runs inside the press: the whole release and its tap finish before the press goes on to row,
  // so press:row comes last.
  box->on_press().add({this, nullptr}, [&](const PointerEvent&) { stage.release(10, 10); });
  stage.press(10, 10);
  EXPECT_FALSE(stage.pointer_down());
  EXPECT_EQ(events, (std::vector<std::string>{"press:box<box", "release:box<box", "release:row<box",
                                              "tap:box<box", "tap:row<box", "press:row<box"}));
}

TEST_F(PointerTest, DisabledButtonTakesTheTouchButItsListenersStayQuiet) {
  auto* row = stage.emplace_child<Container>("row");
  listen(*row);
  auto* b = row->emplace_child<Button>("retry", "Retry", 100, 50);
  listen(*b);
  // A disabled button is still the target, so row hears all three events with retry as their
  // target.
  b->set_enabled(false);
  tap(50, 25);
  EXPECT_EQ(events,
            (std::vector<std::string>{"press:row<retry", "release:row<retry", "tap:row<retry"}));
  EXPECT_FALSE(b->pressed());
  b->set_enabled(true);
  stage.press(50, 25);
  EXPECT_TRUE(b->pressed());
  stage.release(400, 400);  // let go elsewhere: the press look ends
  EXPECT_FALSE(b->pressed());
  stage.press(50, 25);
  stage.press(400, 400);  // the release was lost: a new press still ends the old look
  EXPECT_FALSE(b->pressed());
}

TEST_F(PointerTest, AnInertButtonIsQuietWithoutAPressLookAndComesBack) {
  auto* b = stage.emplace_child<Button>("map", "Map", 100, 50);
  listen(*b);
  b->set_inert(true);
  EXPECT_FALSE(b->enabled());
  stage.press(50, 25);
  EXPECT_FALSE(b->pressed());
  stage.release(50, 25);
  // Only the button records here, so the empty log speaks for its own listeners, not for its
  // ancestors.
  EXPECT_TRUE(events.empty());
  b->set_inert(false);
  EXPECT_TRUE(b->enabled());
  tap(50, 25);
  EXPECT_EQ(events, (std::vector<std::string>{"press:map<map", "release:map<map", "tap:map<map"}));
}

}  // namespace
}  // namespace kestrum
