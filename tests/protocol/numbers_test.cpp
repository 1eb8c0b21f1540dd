/*
 * Fixes the rules for reading numbers from text and writing them back: decimal_of gives a double
 * or NaN, whole_of and to_int32 give a 32-bit integer, and number_text gives the shortest text
 * that reads back as the same double. The expected values agree with ECMAScript's number
 * conversions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "protocol/numbers.h"

namespace kestrum::protocol {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct NumberCase {
  std::string_view text;
  double decimal;
  // The decimal with its fraction cut, then wrapped modulo 2^32 into the signed range; NaN and the
  // infinities give 0.
  int32_t whole;
};

TEST(NumberRules, DecimalAndWholeOfFeedText) {
  // A sign may precede decimal text but not hexadecimal. 4294967297 is 2^32 + 1 and wraps to 1.
  // 0x20000000000003 is 2^53 + 3, halfway between two doubles, and goes to 2^53 + 4, whose low 32
  // bits are 4.
  const NumberCase cases[] = {
      {" 12 ", 12, 12},
      {"", 0, 0},
      {" \t\r\n", 0, 0},
      {"7.9", 7.9, 7},
      {"-7.9", -7.9, -7},
      {"+5", 5, 5},
      {".5", 0.5, 0},
      {"5.", 5, 5},
      {"0x1F", 31, 31},
      {"0X1f", 31, 31},
      {"1e3", 1000, 1000},
      {"1E+2", 100, 100},
      {"2.5e-1", 0.25, 0},
      {"007", 7, 7},
      {"#FF0000", kNaN, 0},
      {"abc", kNaN, 0},
      {"12px", kNaN, 0},
      {".", kNaN, 0},
      {"1e", kNaN, 0},
      {"0x", kNaN, 0},
      {"-0x10", kNaN, 0},
      {"1,5", kNaN, 0},
      {"4294967297", 4294967297.0, 1},
      {"2147483648", 2147483648.0, -2147483647 - 1},
      {"-2147483649", -2147483649.0, 2147483647},
      {"1e20", 1e20, 1661992960},
      {"-1e20", -1e20, -1661992960},
      {"Infinity", kInf, 0},
      {"-Infinity", -kInf, 0},
      {"1e400", kInf, 0},
      {"-1e400", -kInf, 0},
      {"1e-400", 0, 0},
      {"\xC2\xA0"
       "42\xE3\x80\x80",
       42, 42},                         // no-break space, ideographic space
      {"0x20000000000001", 0x1p53, 0},  // a tie rounds to even
      {"0x20000000000003", 0x1.0000000000002p+53, 4},
      {"0x20000000000001000000000001", 0x1.0000000000001p+101, 0},  // above the tie: up
  };
  for (const auto& c : cases) {
    const double got = decimal_of(c.text);
    if (std::isnan(c.decimal)) {
      EXPECT_TRUE(std::isnan(got)) << '"' << c.text << "\" gave " << got;
    } else {
      EXPECT_EQ(got, c.decimal) << '"' << c.text << '"';
    }
    EXPECT_EQ(whole_of(c.text), c.whole) << '"' << c.text << '"';
  }
}

TEST(NumberRules, Int32CutsTowardZeroAndWraps) {
  EXPECT_EQ(to_int32(kNaN), 0);
  EXPECT_EQ(to_int32(-0.9), 0);
  // The half is cut first, which leaves 2^32 - 1, and that wraps to -1.
  EXPECT_EQ(to_int32(4294967295.5), -1);
  EXPECT_EQ(to_int32(-4294967296.0), 0);
}

struct TextCase {
  double value;
  std::string_view text;
};

TEST(NumberText, ShortestRoundTripFormAsShown) {
  // Plain digits serve from 0.000001 up to just below 1e21, and an exponent beyond that on either
  // side. Negative zero loses its sign.
  const TextCase cases[] = {
      {12, "12"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {1e21, "1e+21"},
      {-2, "-2"},
      {0, "0"},
      {-0.0, "0"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
      {100, "100"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789012345680000.0, "123456789012345680000"},
      {1.25e21, "1.25e+21"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {-1.5e-10, "-1.5e-10"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_text(c.value), c.text);
  }
}

TEST(NumberText, ReadsBackAsTheSameNumber) {
  // The last literal, 2^53 + 1, has no exact double, so the test compares the neighbour it is
  // rounded to.
  for (double v : {3.14159, -0.007, 6.02214076e23, 1.0 / 3.0, 9007199254740993.0}) {
    EXPECT_EQ(decimal_of(number_text(v)), v) << number_text(v);
  }
}

}  // namespace
}  // namespace kestrum::protocol
