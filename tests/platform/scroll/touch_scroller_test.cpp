/*
 * Drives a TouchScroller over a hundred rows in a 480 by 800 view and checks where the content
 * comes to rest. The fixture builds the rows and an unattached scroller; a test attaches it, sends
 * presses, moves and wheel notches through the stage, and lets time pass with advance. Expected
 * offsets follow from the row geometry, while loop.animating() shows whether the scroller still
 * asks for frames. The later tests cover detaching and the destruction of the content or the
 * scroller during a fling.
 */
#include "platform/scroll/touch_scroller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "test_platform.h"

namespace kestrum {
namespace {

constexpr double kRowHeight = 80;
constexpr int kRows = 100;  // 8000 px: ten screens

struct RowCounts {
  int presses = 0, releases = 0, taps = 0;
};

struct ScrollerTest : testing::TestPlatformTest {
  Container* content = stage.emplace_child<Container>("content");
  std::vector<Container*> rows;
  // Sized in full before any row is built, because the row listeners keep pointers to its
  // elements; growing it later would leave them dangling.
  std::vector<RowCounts> counts = std::vector<RowCounts>(kRows);
  TouchScroller scroller{loop, stage, {0, 0, 480, 800}};

  ScrollerTest() {
    for (int i = 0; i < kRows; ++i) rows.push_back(add_row(*content, i));
  }

  Container* add_row(Node& parent, int i) {
    auto* row = parent.emplace_child<Container>("row" + std::to_string(i));
    // The drawing stops 2 px short of the row's pitch, so the last row ends at 7998 rather than
    // 8000. That is the - 2 in the expected heights, and it makes the largest offset 7198.
    row->emplace_child<Shape>()->fill_rect(0, 0, 480, kRowHeight - 2, 0x1C212B);
    auto* label = row->add_child(std::make_unique<TextBox>("Row " + std::to_string(i)));
    label->set_auto_size(AutoSize::kLeft);
    label->set_position(20, 20);
    row->set_y(i * kRowHeight);
    // Rows numbered 100 and up, which some tests add, have no counter and so get no listeners.
    if (i < static_cast<int>(counts.size())) {
      RowCounts* c = &counts[static_cast<size_t>(i)];
      row->on_press().add({c, nullptr}, [c](const PointerEvent&) { ++c->presses; });
      row->on_release().add({c, nullptr}, [c](const PointerEvent&) { ++c->releases; });
      row->on_tap().add({c, nullptr}, [c](const PointerEvent&) { ++c->taps; });
    }
    return row;
  }

  // A finger from y0 to y1 at x 240 in `steps` even moves, `ms_per_step` apart (0: all at
  // one instant, as the driver moves).
  void drag(double y0, double y1, int steps, int64_t ms_per_step) {
    press(240, y0);
    for (int i = 1; i <= steps; ++i) {
      // Time passes before each move but not between the last move and the release, so the finger
      // is still at speed when it lifts.
      if (ms_per_step > 0) advance(ms_per_step);
      move(240, y0 + (y1 - y0) * i / steps);
    }
    release(240, y1);
  }

  // The row whose drawing lies under a stage point.
  int row_at(double y) {
    Node* hit = stage.hit_test({240, y});
    for (size_t i = 0; i < rows.size(); ++i)
      if (hit == rows[i] || rows[i]->is_ancestor_of(hit)) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(ScrollerTest, AttachMeasuresOnceAndASecondAttachChangesNothing) {
  EXPECT_TRUE(scroller.attach(*content));
  EXPECT_EQ(scroller.content(), content);
  EXPECT_EQ(scroller.content_height(), kRows * kRowHeight - 2);
  EXPECT_EQ(scroller.max_offset(), kRows * kRowHeight - 2 - 800);
  EXPECT_EQ(scroller.offset(), 0);

  scroller.scroll_to(500);
  // The new row sits at y 9600, far below the measured 7998, so a second measurement would show up
  // in content_height. The offset of 500 likewise reveals a refused attach that resets the
  // position.
  add_row(*content, kRows + 20);  // grows by 21 rows
  Container other;
  EXPECT_FALSE(scroller.attach(other));
  EXPECT_FALSE(scroller.attach(*content));
  EXPECT_EQ(scroller.content(), content);
  EXPECT_EQ(scroller.content_height(), kRows * kRowHeight - 2);
  EXPECT_EQ(scroller.offset(), 500);
  EXPECT_FALSE(other.scroll_window().has_value());
}

TEST_F(ScrollerTest, HiddenOrCollapsedLayersDoNotLengthenTheRange) {
  // Both extra rows must be in place before attach, since the height is measured there. If
  // counted, they would push it past 24000 and 32000.
  add_row(*content, 300)->set_visible(false);
  auto* collapsed = content->emplace_child<Container>("collapsed");
  add_row(*collapsed, 400);
  collapsed->set_height(0);
  scroller.attach(*content);
  EXPECT_EQ(scroller.content_height(), kRows * kRowHeight - 2);
}

TEST_F(ScrollerTest, TheContentFollowsTheFingerAndATapHitsWhatIsDrawnThere) {
  scroller.attach(*content);
  drag(700, 200, 5, 0);
  // The first 5 px are still a tap's: the content follows from there.
  EXPECT_EQ(scroller.offset(), 495);
  EXPECT_EQ(content->x(), 0);
  EXPECT_EQ(content->y(), 0);
  // The row under the finger (content y 695) got both the press and the release.
  EXPECT_EQ(counts[8].presses, 1);
  EXPECT_EQ(counts[8].releases, 1);

  // Row 10 spans 800..880 in the content: 305..385 on the stage.
  EXPECT_EQ(rows[10]->stage_bounds().y, 305);
  // The tap must land on row 10 where it is now drawn, so this fails if hit testing ignores the
  // scroll offset.
  tap("row10");
  EXPECT_EQ(counts[10].taps, 1);
  EXPECT_EQ(row_at(340), 10);
  EXPECT_EQ(scroller.offset(), 495);  // a tap moves nothing
}

TEST_F(ScrollerTest, ItStopsAtBothEndsAndTurnsBackAtOnce) {
  scroller.attach(*content);
  press(240, 200);
  // The finger pulls 400 px beyond the top. None of that is saved up, or the 100 px back would
  // first have to use it up and the offset would stay 0.
  move(240, 600);  // pulling down at the top
  EXPECT_EQ(scroller.offset(), 0);
  move(240, 500);  // back up: moves at once by what the finger moved since
  EXPECT_EQ(scroller.offset(), 100);
  release(240, 500);
  scroller.scroll_to(1e9);
  EXPECT_EQ(scroller.offset(), scroller.max_offset());
  // Leaves the bottom and comes back by the same distance. With no time between the moves, neither
  // drag can end in a fling that would blur the result.
  drag(100, 700, 1, 0);
  drag(700, 100, 1, 0);
  EXPECT_EQ(scroller.offset(), scroller.max_offset());
}

// Only the clock's time between moves makes a throw: the driver's moves at one instant
// leave the content where the finger let go.
TEST_F(ScrollerTest, TimedMovesFlingAndStopInsideTheRangeMovesAtOneInstantDoNot) {
  // The throw covers 400 px in 160 ms, or 2.5 px per ms; the slow case covers 10 px in 500 ms, or
  // 0.02. The held case repeats the throw's moves and differs only in the pause before release.
  struct Case {
    const char* what;
    double from, to;
    int steps;
    int64_t ms;
    bool flings;
  } cases[] = {
      {"at one instant", 700, 100, 10, 0, false},
      {"thrown up", 700, 300, 10, 16, true},
      {"held still before letting go", 700, 300, 10, 16, false},
      {"slow", 700, 690, 10, 50, false},
  };
  for (const Case& c : cases) {
    scroller.detach();
    scroller.attach(*content);
    // Starts far from both ends, so a fling has room to run and no case is cut short by the range.
    scroller.scroll_to(2000);
    // The pause hangs on the label's first word, so rewording that label turns the case into a
    // plain throw.
    const bool hold = std::string(c.what).starts_with("held");
    press(240, c.from);
    for (int i = 1; i <= c.steps; ++i) {
      if (c.ms > 0) advance(c.ms);
      move(240, c.from + (c.to - c.from) * i / c.steps);
    }
    if (hold) advance(300);
    release(240, c.to);
    const double let_go = scroller.offset();
    EXPECT_EQ(scroller.moving(), c.flings) << c.what;
    advance(200);
    if (c.flings) {
      EXPECT_GT(scroller.offset(), let_go + 300) << c.what;
    } else {
      EXPECT_EQ(scroller.offset(), let_go) << c.what;
    }
    advance(5000);
    EXPECT_FALSE(scroller.moving()) << c.what;
    EXPECT_FALSE(loop.animating()) << c.what;  // no frames at rest
    EXPECT_GE(scroller.offset(), 0);
    EXPECT_LE(scroller.offset(), scroller.max_offset());
  }
}

TEST_F(ScrollerTest, AFlingStopsAtTheEndItRunsInto) {
  scroller.attach(*content);
  scroller.scroll_to(800);
  // 3 px per ms from offset 800: the drag itself covers less than 300 px, so only the fling can
  // reach 0.
  drag(200, 500, 10, 10);  // a hard throw towards the top
  EXPECT_TRUE(scroller.moving());
  advance(2000);
  EXPECT_EQ(scroller.offset(), 0);
  EXPECT_FALSE(loop.animating());

  scroller.scroll_to(scroller.max_offset() - 800);
  drag(500, 200, 10, 10);
  advance(2000);
  EXPECT_EQ(scroller.offset(), scroller.max_offset());
  EXPECT_FALSE(loop.animating());
}

TEST_F(ScrollerTest, AFingerCatchesAFlingWhereItIs) {
  scroller.attach(*content);
  drag(700, 300, 10, 16);
  advance(100);
  press(240, 400);
  // Read after the press, as the fling moves the content until then.
  const double caught = scroller.offset();
  EXPECT_FALSE(scroller.moving());
  advance(500);
  EXPECT_EQ(scroller.offset(), caught);
  // Lifting the finger without having moved must not revive the caught fling.
  release(240, 400);
  EXPECT_FALSE(loop.animating());
}

TEST_F(ScrollerTest, TheWheelScrollsByNotchesAndStopsAtTheEnds) {
  scroller.attach(*content);
  stage.roll_wheel(240, 400, 2);
  EXPECT_TRUE(scroller.moving());
  advance(50);
  EXPECT_GT(scroller.offset(), 0);
  stage.roll_wheel(240, 400, 1);  // adds to the step under way
  advance(1000);
  // Exactly three steps: the second roll extends the first one's target. Counting from the
  // position reached after 50 ms would fall short.
  EXPECT_EQ(scroller.offset(), 3 * TouchScroller::kWheelStep);
  EXPECT_FALSE(loop.animating());
  stage.roll_wheel(240, 400, -100);
  advance(1000);
  EXPECT_EQ(scroller.offset(), 0);
  stage.roll_wheel(240, 400, 1000);
  advance(1000);
  EXPECT_EQ(scroller.offset(), scroller.max_offset());
  EXPECT_FALSE(loop.animating());
}

TEST_F(ScrollerTest, DetachShowsTheTopAndLetsGoAndAttachingAgainStartsThere) {
  scroller.attach(*content);
  scroller.scroll_to(1000);
  // Stage y 100 is content y 1100 here, inside row 13 at 1040..1118. Once detached, it is content
  // y 100 again, inside row 1.
  EXPECT_EQ(row_at(100), 13);
  drag(700, 300, 10, 16);  // flinging when it lets go
  scroller.detach();
  EXPECT_FALSE(scroller.attached());
  EXPECT_FALSE(content->scroll_window().has_value());
  EXPECT_FALSE(loop.animating());
  EXPECT_EQ(row_at(100), 1);
  drag(700, 100, 5, 16);  // a detached scroller moves nothing
  advance(1000);
  EXPECT_EQ(row_at(100), 1);

  EXPECT_TRUE(scroller.attach(*content));
  EXPECT_EQ(scroller.offset(), 0);
  EXPECT_EQ(row_at(100), 1);
}

TEST_F(ScrollerTest, ContentDestroyedWhileAttachedOrFlingingLeavesNothingBehind) {
  scroller.attach(*content);
  drag(700, 300, 10, 16);
  EXPECT_TRUE(scroller.moving());
  // From here on content and rows dangle, so row_at and the row pointers are off limits. The drag
  // and wheel below check that the scroller does not reach for the destroyed node either.
  stage.remove_child(content);  // dropped: nobody keeps it
  advance(100);
  EXPECT_EQ(scroller.content(), nullptr);
  EXPECT_FALSE(loop.animating());
  drag(700, 100, 5, 16);
  stage.roll_wheel(240, 400, 3);
  advance(100);
  Container next;
  EXPECT_TRUE(scroller.attach(next));
}

TEST_F(ScrollerTest, AScrollerDestroyedMidFlingStopsItsFramesAndListeners) {
  auto own = std::make_unique<TouchScroller>(loop, stage, Rect{0, 0, 480, 800});
  own->attach(*rows[0]->parent());
  // Makes sure the fixture's own scroller holds no listeners, so the empty signals at the end
  // speak for the destroyed one alone.
  scroller.detach();
  drag(700, 300, 10, 16);
  ASSERT_TRUE(own->moving());
  own.reset();
  EXPECT_FALSE(loop.animating());
  EXPECT_TRUE(stage.on_move().empty());
  EXPECT_TRUE(stage.wheel().empty());
}

}  // namespace
}  // namespace kestrum
