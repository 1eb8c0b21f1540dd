/*
 * Checks how a KPI ring turns an actual figure and a target into a percentage text and an arc. The
 * table test draws into a bare Shape and TextBox and inspects the recorded commands, so it needs
 * no stage. Separate tests take the rounding, the step from percent to degree, and drawing twice
 * on the same objects.
 */
#include "explorer/kpi_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>

#include "platform/display/shape.h"
#include "platform/display/text_box.h"

namespace kestrum {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct RingCase {
  const char* name;
  KpiFigure actual;
  KpiFigure target;
  const char* text;
  int last_degree;  // -1: nothing past the start point
};

// A failing case prints its name.
void PrintTo(const RingCase& c, std::ostream* os) {
  *os << c.name;
}

class KpiRingTest : public ::testing::TestWithParam<RingCase> {};

TEST_P(KpiRingTest, TextArcAndEnd) {
  const RingCase& c = GetParam();
  Shape circle;
  TextBox percent;
  kpi_ring::draw(circle, percent, c.actual, c.target);
  EXPECT_EQ(percent.text(), c.text);
  // A line goes to each whole degree from 0 on, so a last degree of 108 means 109 segments, 0
  // means one and -1 none.
  EXPECT_EQ(circle.segment_count(), static_cast<size_t>(c.last_degree + 1));

  // Every ring starts at (11, 0); the last point sits at the last whole degree.
  const auto& commands = circle.commands();
  // Skips whatever commands come before the first move. The move is expected even for a ring
  // without segments.
  auto first = std::find_if(commands.begin(), commands.end(),
                            [](const Shape::Command& k) { return k.op == Shape::Op::kMoveTo; });
  ASSERT_NE(first, commands.end());
  EXPECT_DOUBLE_EQ(first->v[0], 11);
  EXPECT_DOUBLE_EQ(first->v[1], 0);
  if (c.last_degree >= 0) {
    const Shape::Command& last = commands.back();
    ASSERT_EQ(last.op, Shape::Op::kLineTo);
    const double radians = c.last_degree * std::numbers::pi / 180;
    EXPECT_NEAR(last.v[0], 11 * std::cos(radians), 1e-9);
    EXPECT_NEAR(last.v[1], 11 * std::sin(radians), 1e-9);
  }
}

// The arc follows the rounded percentage: 1 of 3 gives 33%, and 33 * 3.6 = 118.8 ends at degree
// 118. A zero target gives infinity and a full turn, or NaN or minus infinity and no arc. Figures
// may come as text, and an empty target acts as 0.
INSTANTIATE_TEST_SUITE_P(Cases, KpiRingTest,
                         ::testing::Values(RingCase{"Thirty", 12, 40, "30%", 108},
                                           RingCase{"AThirdEndsAt118", 1, 3, "33%", 118},
                                           RingCase{"TwelveAndAHalfGoesUp", 1, 8, "13%", 46},
                                           RingCase{"Full", 7, 7, "100%", 360},
                                           RingCase{"OverTheTargetStaysOneTurn", 50, 40, "125%",
                                                    360},
                                           RingCase{"Zero", 0, 10, "0%", 0},
                                           RingCase{"ReceivedTexts", "12", "40", "30%", 108},
                                           RingCase{"NoTargetPositive", 5, 0, "Infinity%", 360},
                                           RingCase{"NoTargetNothingDone", 0, 0, "NaN%", -1},
                                           RingCase{"NoTargetNegative", -5, 0, "-Infinity%", -1},
                                           RingCase{"Negative", -20, 40, "-50%", -1},
                                           RingCase{"NegativeHalfGoesUp", -1, 40, "-2%", -1},
                                           RingCase{"NotANumber", "12", "forty", "NaN%", -1},
                                           RingCase{"EmptyTargetText", "12", "", "Infinity%", 360}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(KpiRingPercentage, HalvesGoTowardPositiveInfinityAndSpecialValuesStay) {
  EXPECT_EQ(kpi_ring::percentage(12.5, 100), 13);
  EXPECT_EQ(kpi_ring::percentage(-2.5, 100), -2);
  // Just below one half: adding 0.5 first would round it up to 1.
  EXPECT_EQ(kpi_ring::percentage(0.49999999999999994, 100), 0);
  // NaN compares unequal even to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(kpi_ring::percentage(kNaN, 10)));
  EXPECT_EQ(kpi_ring::percentage(kInf, 10), kInf);
  EXPECT_EQ(kpi_ring::percentage(-1, 0), -kInf);
}

TEST(KpiRingDegrees, EveryWholePercentEndsAtItsExactDegree) {
  for (int p = 0; p <= 100; ++p) {
    // Integer division gives the exact floor of 3.6 * p, for example 36 * 33 / 10 = 118. A
    // floating product landing just under a whole degree would end one degree short.
    EXPECT_EQ(kpi_ring::last_degree(p), 36 * p / 10) << p;
  }
}

TEST(KpiRingRedraw, ASecondDrawReplacesTheFirst) {
  Shape circle;
  TextBox percent;
  kpi_ring::draw(circle, percent, 7, 7);
  kpi_ring::draw(circle, percent, 1, 8);
  // 13% ends at degree 46, hence 47 segments; with the full ring's 361 still there it would be
  // 408.
  EXPECT_EQ(circle.segment_count(), 47u);
  EXPECT_EQ(percent.text(), "13%");
}

}  // namespace
}  // namespace kestrum
