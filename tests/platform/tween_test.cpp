/*
 * Drives Tween with a virtual clock and a loop that moves only on advance, so the results do not
 * depend on real time. The tweens write into the fixture's value, which is read straight after
 * construction, midway and past the end.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrum {
namespace {

struct TweenFixture : ::testing::Test {
  VirtualClock clock;
  Loop loop{clock};
  // Differs from the start values used below, so a missing write at construction would show.
  double value = 0.7;
};

TEST_F(TweenFixture, SetsStartAtOnceEasedValuesPerFrameThenExactEndAndOneFinish) {
  Tween t(
      loop, [&](double v) { value = v; }, 0, 1, 0.5, Ease::kQuinticIn);
  EXPECT_EQ(value, 0);
  int finishes = 0;
  t.finished.add({&finishes, nullptr}, [&](Tween&) { ++finishes; });
  loop.advance(clock, 250);
  // The fifth power of the elapsed share: at 250 of 500 ms, 0.5^5 = 0.03125.
  EXPECT_NEAR(value, std::pow(static_cast<double>(clock.monotonic_ms()) / 500.0, 5), 1e-3);
  loop.advance(clock, 300);
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(t.running());
  loop.advance(clock, 1000);
  EXPECT_EQ(finishes, 1);
}

TEST_F(TweenFixture, LaterTweenWinsWhileBothRunThenEarlierGoesOnToItsEnd) {
  Tween longer(
      loop, [&](double v) { value = v; }, 0, 100, 1.0, Ease::kQuinticOut);
  Tween shorter(
      loop, [&](double v) { value = v; }, 50, 60, 0.5, Ease::kQuinticOut);
  EXPECT_EQ(value, 50);
  loop.advance(clock, 200);
  EXPECT_GE(value, 50);
  EXPECT_LE(value, 60);
  // 550 ms in total is past the shorter tween's 500 but within the longer one's 1000.
  loop.advance(clock, 350);
  EXPECT_FALSE(shorter.running());
  // Past the short one's end the long one's curve shows again.
  loop.advance(clock, 100);
  EXPECT_GT(value, 60);
  loop.advance(clock, 1000);
  EXPECT_EQ(value, 100);
}

TEST_F(TweenFixture, ExpiredGuardStopsTouchingTheTargetButStillFinishes) {
  auto owner = std::make_unique<WeakPtrFactory<double>>(&value);
  Tween t(
      loop, [&](double v) { value = v; }, 0, 1, 0.5, Ease::kQuinticIn, owner->get_weak_ptr());
  bool finished = false;
  t.finished.add({&finished, nullptr}, [&](Tween&) { finished = true; });
  // The guard expires before the loop moves, so the 0 written at construction stays.
  owner.reset();
  loop.advance(clock, 600);
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace kestrum
