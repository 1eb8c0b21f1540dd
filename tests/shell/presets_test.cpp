/*
 * Runs each motion preset on a bare node under a virtual clock and compares the node's properties
 * with the eased values worked out by hand. A table of cases covers the start, one chosen moment
 * and the end of single presets. The other tests cover presets that overlap on one node, the
 * overshoot of the bounce, the registry's bookkeeping and a node that goes away while its tween
 * runs.
 */
#include "shell/presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/clock.h"
#include "platform/display/container.h"
#include "platform/loop.h"

namespace kestrum {
namespace {

struct PresetsTest : ::testing::Test {
  VirtualClock clock;
  Loop loop{clock};
  TweenRegistry registry;
  Presets presets{loop, registry};
  Container node{"panel"};

  void advance(int64_t ms) { loop.advance(clock, ms); }
};

enum class Prop { kAlpha, kX, kScaleX };

struct PresetCase {
  const char* name;
  // A plain function pointer, so a case's lambda cannot capture anything and must work with the
  // two arguments it gets.
  void (*run)(Presets&, Node&);
  Prop prop;
  // Chosen to differ from the preset's own start value where that is fixed: fadeIn must drop 0.7
  // to 0 first, or the value at half time would be off.
  double before;        // the property's value before the preset
  int64_t at_ms;        // a chosen time
  // For moving_forward from 320, half time gives 320 - 310 = 10; for moving_back to 480 it gives
  // 465.
  double expected_at;   // the eased value then
  double expected_end;  // after the duration
  int64_t duration_ms;
};

// A failing case prints its name.
void PrintTo(const PresetCase& c, std::ostream* os) {
  *os << c.name;
}

double read(const Node& n, Prop p) {
  switch (p) {
    case Prop::kAlpha:
      return n.alpha();
    case Prop::kX:
      return n.x();
    case Prop::kScaleX:
      return n.scale_x();
  }
  return 0;
}

void write(Node& n, Prop p, double v) {
  switch (p) {
    case Prop::kAlpha:
      n.set_alpha(v);
      break;
    case Prop::kX:
      n.set_x(v);
      break;
    case Prop::kScaleX:
      n.set_scale_x(v);
      break;
  }
}

class PresetValuesTest : public PresetsTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetValuesTest, StartsAtItsStartValueFollowsItsCurveAndEndsExactly) {
  const PresetCase& c = GetParam();
  write(node, c.prop, c.before);
  c.run(presets, node);
  EXPECT_FALSE(registry.myTween().empty());
  // With at_ms at 0, as in the bounce case, this checks the start value itself.
  advance(c.at_ms);
  EXPECT_NEAR(read(node, c.prop), c.expected_at, 1e-9);
  advance(c.duration_ms - c.at_ms);
  // Compared exactly, unlike the value on the way: the last step must land on the end value
  // without rounding error.
  EXPECT_EQ(read(node, c.prop), c.expected_end);
}

// u = 0.5: quintic in gives 1/32 of the change, quintic out 31/32.
INSTANTIATE_TEST_SUITE_P(
    Presets, PresetValuesTest,
    ::testing::Values(PresetCase{"fade_in_starts_from_0_whatever_the_alpha",
                                 [](Presets& p, Node& n) { p.fadeIn(n); }, Prop::kAlpha, 0.7, 250,
                                 1.0 / 32, 1, 500},
                      PresetCase{"fade_out_starts_from_1",
                                 [](Presets& p, Node& n) { p.fadeOut(n); }, Prop::kAlpha, 0.2, 250,
                                 1 - 1.0 / 32, 0, 500},
                      PresetCase{"moving_forward_by_its_x_ends_at_0",
                                 [](Presets& p, Node& n) { p.moving_forward(n, 320); }, Prop::kX,
                                 320, 500, 320 - 320 * 31.0 / 32, 0, 1000},
                      PresetCase{"moving_back_to_a_target",
                                 [](Presets& p, Node& n) { p.moving_back(n, 480, 2.0); }, Prop::kX,
                                 0, 1000, 480 * 31.0 / 32, 480, 2000},
                      PresetCase{"bounce_scale_starts_at_0",
                                 [](Presets& p, Node& n) { p.bounce(n); }, Prop::kScaleX, 1, 0, 0,
                                 1, 1000}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PresetsTest, FadeOutThenFadeInEndsOpaque) {
  presets.fadeOut(node);
  presets.fadeIn(node);
  // fadeIn writes its start value when called, before the loop moves. At 250 ms the older fade
  // alone would give 31/32, so 1/32 shows which tween wins.
  EXPECT_EQ(node.alpha(), 0.0);
  advance(250);
  EXPECT_NEAR(node.alpha(), 1.0 / 32, 1e-9);  // the later tween sets it last
  advance(250);
  EXPECT_EQ(node.alpha(), 1.0);
}

TEST_F(PresetsTest, BounceOvershootsThenSettlesAtFullSizeAndOpacity) {
  presets.bounce(node);
  EXPECT_EQ(registry.tween_count(), 3);
  double peak = 0;
  for (int i = 0; i < 60; ++i) {
    // Integer division makes this 16 ms, so 60 steps cover 960 ms and the extra 100 ms below carry
    // the bounce past its 1000 ms end. The peak has to be sampled on the way because the overshoot
    // is gone by then.
    advance(1000 / 60);
    peak = std::max(peak, node.scale_y());
  }
  advance(100);
  EXPECT_GT(peak, 1.0);
  EXPECT_EQ(node.scale_x(), 1.0);
  EXPECT_EQ(node.scale_y(), 1.0);
  EXPECT_EQ(node.alpha(), 1.0);
}

TEST_F(PresetsTest, TheRegistryHoldsRunningTweensAndCountsEveryOneStarted) {
  presets.fadeIn(node);
  presets.bounce(node);
  presets.moving_forward(node, 10);
  // One tween from fadeIn, three from bounce and one from moving_forward. At 500 ms the fade and
  // the bounce's own fade leave, which makes 3.
  EXPECT_EQ(registry.myTween().size(), 5u);
  EXPECT_EQ(registry.tween_count(), 5);
  advance(500);  // both fades are done
  EXPECT_EQ(registry.myTween().size(), 3u);
  advance(500);
  EXPECT_TRUE(registry.myTween().empty());
  EXPECT_EQ(registry.tween_count(), 5);

  presets.fadeOut(node);
  // Forgets the running tweens and sets the count to zero, but does not stop them.
  registry.restart();
  EXPECT_TRUE(registry.myTween().empty());
  EXPECT_EQ(registry.tween_count(), 0);
  advance(500);  // the tween from before the restart still runs to its end
  EXPECT_EQ(node.alpha(), 0.0);
}

TEST_F(PresetsTest, ANodeDroppedMidTweenIsLeftAlone) {
  auto doomed = std::make_unique<Container>("doomed");
  presets.fadeIn(*doomed);
  doomed.reset();
  advance(1000);
  // The tween of a destroyed node must still leave the registry and not stay there as running.
  EXPECT_TRUE(registry.myTween().empty());
}

}  // namespace
}  // namespace kestrum
