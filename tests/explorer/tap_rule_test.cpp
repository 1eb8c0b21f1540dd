#include <gtest/gtest.h>

#include <ostream>

#include "explorer_fixture.h"
#include "platform/display/shape.h"

namespace kestrum::testing {
namespace {

// Two tappable blocks in the content, one above the other, each counting its taps.
class TapRuleTest : public ExplorerTest {
 protected:
  TapRuleTest() {
    for (int i = 0; i < 2; ++i) {
      auto block = std::make_unique<Shape>(i == 0 ? "upper" : "lower");
      block->fill_rect(0, 0, 480, 200, theme::kSurface);
      block->set_y(200 + 220 * i);
      blocks[i] = overview().node().add_child(std::move(block));
      explorer().tap_rule().make_tappable(*blocks[i], ListenerKey{this, &taps[i]},
                                          [this, i](const PointerEvent&) { ++taps[i]; });
    }
  }

  // Press at the upper block's centre, move by (dx, dy), release there.
  void gesture(double dx, double dy, double steps = 4) {
    const double x = 240, y = 300;
    press(x, y);
    for (int s = 1; s <= steps; ++s) move(x + dx * s / steps, y + dy * s / steps);
    release(x + dx, y + dy);
  }

  Node* blocks[2] = {};
  int taps[2] = {};
};

struct MoveCase {
  const char* name;
  double dx, dy;
  int taps;
};

// A failing case prints its name.
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

class TapRuleMoves : public TapRuleTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TapRuleMoves, AReleaseCountsAsATapUnlessThePointerMovedMoreThan5PxVertically) {
  gesture(GetParam().dx, GetParam().dy);
  EXPECT_EQ(taps[0], GetParam().taps);
  EXPECT_EQ(explorer().tap_rule().scrolling(), GetParam().taps == 0);
}

INSTANTIATE_TEST_SUITE_P(Moves, TapRuleMoves,
                         ::testing::Values(MoveCase{"Still", 0, 0, 1}, MoveCase{"Down5", 0, 5, 1},
                                           MoveCase{"Up5", 0, -5, 1}, MoveCase{"Down6", 0, 6, 0},
                                           MoveCase{"Up6", 0, -6, 0},
                                           MoveCase{"Sideways200Down4", 200, 4, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TapRuleTest, ADragEndingOnAnotherElementOpensNeither) {
  gesture(0, 220);
  EXPECT_EQ(taps[0], 0);
  EXPECT_EQ(taps[1], 0);
}

TEST_F(TapRuleTest, TheFlagStaysUntilTheNextPressOnATappableElement) {
  gesture(0, 40);
  ASSERT_TRUE(explorer().tap_rule().scrolling());
  // A press and release outside the content's tappable elements keeps it.
  tap_at(240, 780);
  EXPECT_TRUE(explorer().tap_rule().scrolling());
  // Moves after the release still count against the last press.
  move(240, 300);
  tap(*blocks[0]);
  EXPECT_FALSE(explorer().tap_rule().scrolling());
  EXPECT_EQ(taps[0], 1);
}

TEST_F(TapRuleTest, AHeaderButtonAndTheRetryButtonActAfterADrag) {
  gesture(0, 40);
  ASSERT_TRUE(explorer().tap_rule().scrolling());
  tap(header().option_button());
  EXPECT_TRUE(header().option_bg().visible());

  int retries = 0;
  explorer().tap_rule().make_tappable_always(checking().retry_button(), ListenerKey{this, &retries},
                                             [&](const PointerEvent&) { ++retries; });
  checking().show();
  checking().noConnection();
  // A drag that starts on the retry button and ends on it still retries.
  const Point p = checking().retry_button().stage_bounds().center();
  press(p.x, p.y);
  move(p.x, p.y + 8);
  release(p.x, p.y + 8);
  EXPECT_TRUE(explorer().tap_rule().scrolling());
  EXPECT_EQ(retries, 1);
}

TEST_F(TapRuleTest, TheMoveHandlerIsBoundOnceFromTheFirstPress) {
  EXPECT_FALSE(explorer().tap_rule().move_bound());
  tap(*blocks[0]);
  tap(*blocks[1]);
  EXPECT_TRUE(explorer().tap_rule().move_bound());
  explorer().tap_rule().unbind_move();
  EXPECT_FALSE(explorer().tap_rule().move_bound());
  tap(*blocks[0]);
  EXPECT_TRUE(explorer().tap_rule().move_bound());
}

}  // namespace
}  // namespace kestrum::testing
