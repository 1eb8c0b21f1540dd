/*
 * Checks the bar chart over a faked connection: the address it asks for, how an XML answer becomes
 * bars, value labels and a legend, and what remains when the answer is bad, missing or late. A
 * chart sends its request while it is being built, so a test makes one, answers or fails that
 * request, then advances the test clock until the bars have grown before measuring them. The table
 * cases share one test body that matches bars, labels and legend rows by index.
 */
#include "records/graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/shape.h"
#include "platform/display/text_box.h"
#include "test_platform.h"

namespace kestrum {
namespace {

using testing::TestPlatformTest;

constexpr std::string_view kBase = "http://kestrum.test/";

std::string chart_body_two() {
  return R"(<graph><series width="40"><bar value="10"/><bar value="5"/></series></graph>)";
}

struct ChartTest : TestPlatformTest {
  // The stage takes ownership, so the returned pointer is borrowed and no test reads it after
  // taking the chart off.
  Graph* make_chart() {
    auto chart = std::make_unique<Graph>(platform, kBase, "9");
    chart->set_position(35, 160);
    return stage.add_child(std::move(chart));
  }
  // Bars grow by vertical scale, and a scale of 1 stands for 200 units: half the highest value
  // gives 0.5, a height of 100.
  static double bar_height(const Shape& bar) { return 200 * bar.scale_y(); }
};

TEST_F(ChartTest, DrawsItsAxesAndAsksForItsFeedAtOnce) {
  Graph* chart = make_chart();
  EXPECT_EQ(http.last().url, std::string(kBase) + "kestrum/graph.php?projectid=9&" +
                                 std::to_string(chart->todayDate()));
  const auto* axes = chart->find_as<Shape>("axes");
  ASSERT_NE(axes, nullptr);
  EXPECT_EQ(axes->bounds().x, 29.5);
  EXPECT_EQ(axes->bounds().bottom(), 270.5);
  EXPECT_TRUE(chart->arrayBar.empty());
}

TEST_F(ChartTest, FullChartAsksWithTheIdName) {
  // This chart is not put on the stage, yet its request is already out, because building it is
  // what sends it.
  auto chart = make_Graph_full(platform, kBase, "77");
  EXPECT_EQ(http.last().url, std::string(kBase) + "kestrum/graph_full.php?idName=77&" +
                                 std::to_string(chart->todayDate()));
}

struct BarsCase {
  const char* name;
  std::string body;
  // Fractions are cut off here: 2.5 and 2.7 give 2, and 0.5 gives 0.
  double highest;
  std::vector<double> x;       // bar origins
  std::vector<double> height;  // final heights
  // Works out as 255 minus the bar's height, so a bar 250 high has its label at 5.
  std::vector<double> label_y;
  std::vector<Rgb> colour;
};

// A failing case prints its name.
void PrintTo(const BarsCase& c, std::ostream* os) {
  *os << c.name;
}

class ChartBarsTest : public ChartTest, public ::testing::WithParamInterface<BarsCase> {};

TEST_P(ChartBarsTest, PlacesBarsLabelsAndLegend) {
  const BarsCase& c = GetParam();
  Graph* chart = make_chart();
  ASSERT_TRUE(answer("graph.php", c.body));
  // The growth takes 1000 ms; measured sooner, the heights would fall short of the table.
  advance(1000);
  EXPECT_EQ(chart->highest(), c.highest);
  ASSERT_EQ(chart->arrayBar.size(), c.x.size());
  EXPECT_EQ(log.lines().back(), std::to_string(c.x.size()));
  for (size_t i = 0; i < c.x.size(); ++i) {
    SCOPED_TRACE(i);
    const Shape& bar = *chart->arrayBar[i];
    EXPECT_EQ(bar.x(), c.x[i]);
    EXPECT_EQ(bar.y(), 270);
    EXPECT_DOUBLE_EQ(bar_height(bar), c.height[i]);
    EXPECT_DOUBLE_EQ(chart->arrayVal[i]->y(), c.label_y[i]);
    EXPECT_EQ(chart->arrayVal[i]->x(), c.x[i] - 2);
    EXPECT_EQ(chart->arrayColor[i]->commands().front().color, c.colour[i]);
    // Legend rows are 20 apart, with the swatch 3 below its name's y: row 2 has its name at 70 and
    // its swatch at 73.
    EXPECT_EQ(chart->arrayNames[i]->y(), 30 + 20.0 * static_cast<double>(i));
    EXPECT_EQ(chart->arrayNames[i]->x(), 255);
    EXPECT_EQ(chart->arrayColor[i]->y(), 33 + 20.0 * static_cast<double>(i));
    EXPECT_EQ(chart->arrayColor[i]->x(), 240);
  }
  // Whatever the figures, the page still draws.
  EXPECT_TRUE(screenshot(std::string(KESTRUM_RECORDS_SHOTS_DIR) + "/chart_" + c.name + ".png"));
}

// The width is passed as text so that a test can send one that is not a number.
std::string chart_body(std::string_view width, std::string_view bars) {
  return "<graph><series width=\"" + std::string(width) + "\">" + std::string(bars) +
         "</series></graph>";
}

// Bars start at 40 and step by width plus 10, so width 40 gives 40, 90, 140 and width 20 gives 40,
// 70. Height is value / highest * 200: in "fraction" 2.7 / 2 * 200 is 270, taller than the 200
// scale, which pushes the label to -15. With a highest of 0 the heights are 0 instead of a
// division by zero. Colours are read as decimal or 0x hex; a # form or a missing colour gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ChartBarsTest,
    ::testing::Values(
        BarsCase{"three",
                 chart_body("40", R"(<bar value="5" color="0xFF0000" name="Cola"/>
                                          <bar value="10" color="16711680" name="Tea"/>
                                          <bar value="0" color="#FF0000" name="Water"/>)"),
                 10,
                 {40, 90, 140},
                 {100, 200, 0},
                 {155, 55, 255},
                 {0xFF0000, 0xFF0000, 0}},
        BarsCase{"fraction",
                 chart_body("40", R"(<bar value="2.5" color="255"/><bar value="2.7"/>)"),
                 2,
                 {40, 90},
                 {250, 270},
                 {5, -15},
                 {0x0000FF, 0}},
        BarsCase{"tie",
                 chart_body("20", R"(<bar value="8" color="65280"/><bar value="8"/>)"),
                 8,
                 {40, 70},
                 {200, 200},
                 {55, 55},
                 {0x00FF00, 0}},
        BarsCase{"below_one",
                 chart_body("40", R"(<bar value="0.5"/><bar value="0"/>)"),
                 0,
                 {40, 90},
                 {0, 0},
                 {255, 255},
                 {0, 0}},
        BarsCase{"huge",
                 chart_body("40", R"(<bar value="3e9"/><bar value="1.5e9"/>)"),
                 3e9,
                 {40, 90},
                 {200, 100},
                 {55, 155},
                 {0, 0}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ChartTest, BarsGrowTogetherWithTheStrongEaseOut) {
  Graph* chart = make_chart();
  answer("graph.php", chart_body_two());
  const Shape& a = *chart->arrayBar[0];
  const Shape& b = *chart->arrayBar[1];
  EXPECT_EQ(bar_height(a), 0);
  EXPECT_EQ(chart->arrayVal[0]->y(), 55);  // labels stand at their final place at once
  advance(500);
  // Halfway through, the ease has covered 1 - 0.5^5 = 0.96875 of the way, so the bars stand at
  // 193.75 and 96.875.
  EXPECT_NEAR(bar_height(a), 200 * 0.96875, 1e-9);
  EXPECT_NEAR(bar_height(b), 100 * 0.96875, 1e-9);
  advance(500);
  EXPECT_EQ(bar_height(a), 200);
  EXPECT_EQ(bar_height(b), 100);
}

TEST_F(ChartTest, NonNumericWidthOrInfiniteValueHidesOnlyThatBar) {
  Graph* chart = make_chart();
  answer("graph.php",
         chart_body("x", R"(<bar value="4" name="A"/><bar value="Infinity" name="B"/>)"));
  advance(1000);
  EXPECT_EQ(chart->arrayNames.size(), 2u);
  // The infinite value reaches the scale as it is; drawing has to cope with it, which the
  // screenshot checks.
  EXPECT_FALSE(std::isfinite(chart->arrayBar[1]->scale_y()));
  EXPECT_TRUE(screenshot(std::string(KESTRUM_RECORDS_SHOTS_DIR) + "/chart_not_finite.png"));
}

TEST_F(ChartTest, FailedMalformedOrEmptyAnswerLeavesTheAxesOnly) {
  for (const char* body : {"", "<graph/>", "<graph><series"}) {
    Graph* chart = make_chart();
    answer("graph.php", body);
    EXPECT_EQ(chart->num_children(), 1u) << body;
    // Clears the stage of this chart before the next body gets a chart of its own.
    chart->remove_from_parent();
  }
  Graph* chart = make_chart();
  fail("graph.php");
  advance(100);
  EXPECT_EQ(chart->num_children(), 1u);
}

TEST_F(ChartTest, AnswerAfterTheChartIsGoneReachesNothing) {
  Graph* chart = make_chart();
  chart->remove_from_parent();
  // Removing the chart does not withdraw its request, so the answer still arrives and must find no
  // chart to build bars in.
  EXPECT_TRUE(answer("graph.php", chart_body_two()));
  advance(1000);
  EXPECT_EQ(find("bar"), nullptr);
}

}  // namespace
}  // namespace kestrum
