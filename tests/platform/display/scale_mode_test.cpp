#include "platform/display/scale_mode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kestrum {
namespace {

struct MappingCase {
  ScaleMode mode;
  int w, h;
  double scale, offset_x, offset_y;
  Point window, stage;  // a window point and the stage point under it
};

class StageMappingTest : public ::testing::TestWithParam<MappingCase> {};

std::string mapping_text(const MappingCase& c) {
  return std::string(c.mode == ScaleMode::kFill ? "fill_" : "show_all_") + std::to_string(c.w) +
         "x" + std::to_string(c.h);
}

std::string mapping_name(const ::testing::TestParamInfo<MappingCase>& param_info) {
  return mapping_text(param_info.param);
}

void PrintTo(const MappingCase& c, std::ostream* os) {
  *os << mapping_text(c);
}

TEST_P(StageMappingTest, MapsWindowPointsToStagePointsAndBack) {
  const MappingCase& c = GetParam();
  const StageMapping m = map_stage(c.mode, c.w, c.h);
  EXPECT_DOUBLE_EQ(m.scale, c.scale);
  EXPECT_DOUBLE_EQ(m.offset_x, c.offset_x);
  EXPECT_DOUBLE_EQ(m.offset_y, c.offset_y);
  const Point s = m.window_to_stage(c.window);
  EXPECT_NEAR(s.x, c.stage.x, 1e-9);
  EXPECT_NEAR(s.y, c.stage.y, 1e-9);
  const Point back = m.stage_to_window(s);
  EXPECT_NEAR(back.x, c.window.x, 1e-9);
  EXPECT_NEAR(back.y, c.window.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    WindowSizes, StageMappingTest,
    ::testing::Values(
        // Same shape as the stage: both modes agree.
        MappingCase{ScaleMode::kShowAll, 480, 800, 1, 0, 0, {100, 200}, {100, 200}},
        MappingCase{ScaleMode::kFill, 960, 1600, 2, 0, 0, {100, 200}, {50, 100}},
        // A tablet (3:4): show-all leaves bands left and right; fill cuts top and bottom.
        MappingCase{ScaleMode::kShowAll, 1536, 2048, 2.56, 154, 0, {154, 0}, {0, 0}},
        MappingCase{ScaleMode::kFill, 1536, 2048, 3.2, 0, -256, {768, 1024}, {240, 400}},
        // A tall phone (9:19.5): show-all bands above and below; fill cuts the sides.
        MappingCase{ScaleMode::kShowAll, 1080, 2340, 2.25, 0, 270, {0, 270}, {0, 0}},
        MappingCase{ScaleMode::kFill, 1080, 2340, 2.925, -162, 0, {540, 1170}, {240, 400}},
        // A landscape desktop window.
        MappingCase{ScaleMode::kShowAll, 1000, 500, 0.625, 350, 0, {500, 250}, {240, 400}}),
    mapping_name);

TEST(StageMapping, StageRectangleInTheWindow) {
  const StageMapping m = map_stage(ScaleMode::kFill, 1536, 2048);
  EXPECT_EQ(m.stage_in_window(), (Rect{0, -256, 1536, 2560}));
}

}  // namespace
}  // namespace kestrum
