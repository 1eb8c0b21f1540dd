/*
 * Checks ease_value against closed forms worked out in the test itself. A table of curve, position
 * and expected value runs through one parameterized test with start 10 and change 100. Two further
 * tests pin down what the table leaves open for the elastic curve: exact ends, overshoot and a
 * period tied to the duration.
 */
#include "platform/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

namespace kestrum {
namespace {

struct EaseCase {
  Ease ease;
  double u;
  double expected;  // for s = 10, c = 100, duration 1 s
};

// The enum value indexes kNames, so the names must stand in the enumerators' order, and a new
// curve needs its name here or the read runs past the array.
const char* curve_name(Ease ease) {
  static constexpr const char* kNames[] = {"quintic_in", "quintic_out", "elastic_out", "sine_in",
                                           "strong_out"};
  return kNames[static_cast<int>(ease)];
}

// Readable cases in failure output and in the test names.
void PrintTo(const EaseCase& c, std::ostream* os) {
  *os << curve_name(c.ease) << " at u=" << c.u;
}

// Test names take letters, digits and underscores, so u becomes a whole percentage: 0.25 on the
// first curve gives quintic_in_at_25_percent. Two cases of one curve that round to the same
// percentage would clash.
std::string case_name(const ::testing::TestParamInfo<EaseCase>& param_info) {
  return std::string(curve_name(param_info.param.ease)) + "_at_" +
         std::to_string(static_cast<int>(std::lround(param_info.param.u * 100))) + "_percent";
}

class EaseTable : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseTable, MatchesTheCurve) {
  const auto& p = GetParam();
  EXPECT_NEAR(ease_value(p.ease, p.u, 10, 100, 1.0), p.expected, 1e-9);
}

// For d = 1 the period p is 0.3, and u = 0.25 gives 2^-2.5 × sin(210°), about -0.088, so the value
// is about 101.16.
double elastic(double u, double d) {
  const double p = 0.3 * d;
  return 110 + 100 * std::pow(2.0, -10 * u) * std::sin((u * d - p / 4) * 2 * std::numbers::pi / p);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, EaseTable,
    ::testing::Values(
        EaseCase{Ease::kQuinticIn, 0, 10}, EaseCase{Ease::kQuinticIn, 0.25, 10 + 100 / 1024.0},
        EaseCase{Ease::kQuinticIn, 0.5, 10 + 100 / 32.0}, EaseCase{Ease::kQuinticIn, 1, 110},
        EaseCase{Ease::kQuinticOut, 0, 10},
        EaseCase{Ease::kQuinticOut, 0.25, 10 + 100 * (1 - std::pow(0.75, 5))},
        EaseCase{Ease::kQuinticOut, 0.5, 10 + 100 * (1 - 1 / 32.0)},
        EaseCase{Ease::kQuinticOut, 1, 110},
        EaseCase{Ease::kStrongOut, 0.5, 10 + 100 * (1 - 1 / 32.0)}, EaseCase{Ease::kSineIn, 0, 10},
        EaseCase{Ease::kSineIn, 0.25, 110 - 100 * std::cos(std::numbers::pi / 8)},
        EaseCase{Ease::kSineIn, 0.5, 110 - 100 * std::cos(std::numbers::pi / 4)},
        EaseCase{Ease::kSineIn, 1, 110}, EaseCase{Ease::kElasticOut, 0, 10},
        EaseCase{Ease::kElasticOut, 0.25, elastic(0.25, 1)},
        EaseCase{Ease::kElasticOut, 0.5, elastic(0.5, 1)}, EaseCase{Ease::kElasticOut, 1, 110}),
    case_name);

TEST(Ease, ElasticEndsAreExactAndTheCurveOvershoots) {
  EXPECT_EQ(ease_value(Ease::kElasticOut, 0, 0, 1, 1.0), 0.0);
  EXPECT_EQ(ease_value(Ease::kElasticOut, 1, 0, 1, 1.0), 1.0);
  double peak = 0;
  // The ends are left out, so a peak above 1 comes from inside the curve.
  for (int i = 1; i < 100; ++i)
    peak = std::max(peak, ease_value(Ease::kElasticOut, i / 100.0, 0, 1, 1.0));
  EXPECT_GT(peak, 1.0);
}

TEST(Ease, ElasticPeriodFollowsTheDuration) {
  // With D = 2 s the period is 0.6 s: the same u gives the same value as for 1 s.
  EXPECT_NEAR(ease_value(Ease::kElasticOut, 0.3, 0, 1, 2.0),
              ease_value(Ease::kElasticOut, 0.3, 0, 1, 1.0), 1e-12);
}

}  // namespace
}  // namespace kestrum
