#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "camera_fixture.h"
#include "capture/framing_filter.h"
#include "platform/display/bitmap.h"
#include "platform/display/renderer.h"

namespace kestrum::testing {
namespace {

using namespace camera_look;

constexpr double kEps = 1e-6;

// Where a point of the photo (in its holder's units) shows on the stage.
Point on_stage(const Node& holder, Point local) {
  return holder.concatenated_matrix().map(local);
}

class FramingTest : public CameraTest {
 protected:
  void SetUp() override { place_photo(); }
  Node& holder() { return cam_page().image(); }
  void expect_near(Point a, Point b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
  }
};

TEST_F(FramingTest, ScaleOneAndNoTurnOnlyMoves) {
  const Point before = photo_centre();
  gesture().inject(report({25, -40}, 1, 0, {300, 300}));
  expect_near(photo_centre(), {before.x + 25, before.y - 40});
  EXPECT_NEAR(photo()->stage_bounds().width, 480, kEps);
}

TEST_F(FramingTest, APinchKeepsThePointUnderTheFingersAndDoublesDistances) {
  const Point fingers{200, 250};
  const Point under = holder().global_to_local(fingers);
  const Point other = holder().global_to_local({260, 330});
  gesture().inject(report({0, 0}, 2, 0, fingers));
  const Point still = on_stage(holder(), under);
  expect_near(still, fingers);
  const Point moved = on_stage(holder(), other);
  expect_near(moved, {200 + 2 * 60, 250 + 2 * 80});
}

TEST_F(FramingTest, AQuarterTurnTurnsAboutTheFingers) {
  const Point fingers{240, 300};
  const Point right = holder().global_to_local({340, 300});
  gesture().inject(report({0, 0}, 1, M_PI / 2, fingers));
  // Clockwise on screen with y down: a point to the right goes below.
  expect_near(on_stage(holder(), right), {240, 400});
  expect_near(on_stage(holder(), holder().global_to_local(fingers)), fingers);
}

TEST_F(FramingTest, ABeginAndAChangeRunCompose) {
  const Point start = holder().global_to_local({240, 400});
  gesture().inject(GestureReport::begin_at({240, 400}));
  gesture().inject(report({10, 0}, 1, 0, {250, 400}));
  gesture().inject(report({0, 20}, 1.5, 0, {250, 420}));
  gesture().inject(report({-5, 0}, 1, 0.1, {245, 420}));
  // The point first under the fingers followed them: moved, then kept by scale and turn.
  expect_near(on_stage(holder(), start), {245, 420});
}

TEST_F(FramingTest, BrokenReportsChangeNothingAndLaterOnesStillWork) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Matrix before = holder().matrix();
  const GestureReport broken[] = {
      report({nan, 0}, 1, 0, {200, 200}),       report({0, 0}, inf, 0, {200, 200}),
      report({1, 1}, 0, 0, {200, 200}),         report({1, 1}, 1, nan, {200, 200}),
      report({1e308, 0}, 1e308, 0, {200, 200}), report({0, 0}, 2, 0, {inf, 0}),
  };
  for (const GestureReport& r : broken) {
    gesture().inject(r);
    EXPECT_EQ(holder().matrix(), before);
  }
  const Point centre = photo_centre();
  gesture().inject(report({5, 5}, 1, 0, {240, 400}));
  expect_near(photo_centre(), {centre.x + 5, centre.y + 5});
}

TEST_F(FramingTest, OneRecognizerAtATime) {
  component().onViewActivate();
  component().onViewActivate();
  EXPECT_EQ(gestures.attached(), component().gesture());
  // A second recognizer would move the photo twice.
  const Point before = photo_centre();
  press(240, 300);
  move(250, 300);
  release(250, 300);
  expect_near(photo_centre(), {before.x + 10, before.y});
  component().onViewDeactivate();
  EXPECT_EQ(component().gesture(), nullptr);
  EXPECT_EQ(gestures.attached(), nullptr);
  component().onViewDeactivate();
  EXPECT_EQ(component().gesture(), nullptr);
}

TEST_F(FramingTest, AFingerDragOverTheSquareMovesThePhoto) {
  const Point before = photo_centre();
  press(240, 300);
  move(250, 310);
  move(270, 330);
  release(270, 330);
  expect_near(photo_centre(), {before.x + 30, before.y + 30});
}

// The photo being framed is drawn with the fast filter while it moves and the good one at
// rest. A textured photo, so that the two filters draw it differently.
class FramingFilterTest : public CameraTest {
 protected:
  void place_textured_photo() {
    place_photo(true, image_fixtures::encode_jpeg(image_fixtures::photo_like(1600, 1200, 5),
                                                  {.quality = 85}));
  }
  SmoothingQuality quality() {
    auto* bitmap = dynamic_cast<Bitmap*>(photo());
    if (bitmap == nullptr) std::abort();
    return bitmap->smoothing_quality();
  }
  // Whether the next frame draws anything, from now on.
  void forget_damage() { stage.take_damage(); }
};

TEST_F(FramingFilterTest, ADragDrawsFastAndTheReleaseDrawsGoodAgainAtOnce) {
  place_textured_photo();
  EXPECT_EQ(quality(), SmoothingQuality::kGood);
  press(240, 300);
  EXPECT_EQ(quality(), SmoothingQuality::kGood);  // nothing moved yet
  move(250, 300);
  EXPECT_EQ(quality(), SmoothingQuality::kFast);
  move(260, 310);
  advance(FramingFilter::kRestMs - 1);
  EXPECT_EQ(quality(), SmoothingQuality::kFast);
  forget_damage();
  release(260, 310);
  EXPECT_EQ(quality(), SmoothingQuality::kGood);
  EXPECT_TRUE(stage.needs_redraw());  // the photo is repainted at its good look
  // A second drag, with two fingers, ends only when the last one lifts.
  stage.touch_down(1, 240, 300);
  stage.touch_down(2, 300, 360);
  stage.touch_move(2, 310, 380);
  EXPECT_EQ(quality(), SmoothingQuality::kFast);
  stage.touch_up(2, 310, 380);
  EXPECT_EQ(quality(), SmoothingQuality::kFast);
  stage.touch_up(1, 240, 300);
  EXPECT_EQ(quality(), SmoothingQuality::kGood);
}

TEST_F(FramingFilterTest, WithoutALiftThePhotoRestsAfterAQuietMoment) {
  place_textured_photo();
  // The wheel, and fingers held still, never lift.
  stage.roll_wheel(240, 300, -1);
  EXPECT_EQ(quality(), SmoothingQuality::kFast);
  advance(FramingFilter::kRestMs - 1);
  stage.roll_wheel(240, 300, -1);  // each report starts the quiet time anew
  advance(FramingFilter::kRestMs - 1);
  EXPECT_EQ(quality(), SmoothingQuality::kFast);
  forget_damage();
  advance(1);
  EXPECT_EQ(quality(), SmoothingQuality::kGood);
  EXPECT_TRUE(stage.needs_redraw());
  press(240, 300);
  move(245, 300);
  advance(FramingFilter::kRestMs);
  EXPECT_EQ(quality(), SmoothingQuality::kGood);
  move(250, 300);
  EXPECT_EQ(quality(), SmoothingQuality::kFast);
  // Leaving the page mid-gesture leaves no fast photo behind for the next visit's timer.
  component().onViewDeactivate();
  EXPECT_EQ(quality(), SmoothingQuality::kGood);
}

// The upload of one framing is the same bytes whenever it is taken: the server drops a
// repeated photo by its bytes.
TEST_F(FramingFilterTest, ACropRightAfterAGestureIsTheCropAfterASettle) {
  for (double window_scale : {1.0, 2.0}) {
    SCOPED_TRACE(window_scale);
    images.set_render_scale(window_scale);
    place_textured_photo();
    gesture().inject(GestureReport::begin_at({240, 300}));
    gesture().inject(report({12, -7}, 1.15, 0.2, {240, 300}));
    ASSERT_EQ(quality(), SmoothingQuality::kFast);
    const Picture moving = render_stage(stage);
    const std::vector<uint8_t> right_after = component().cropPicture();
    EXPECT_EQ(quality(), SmoothingQuality::kGood);
    advance(FramingFilter::kRestMs * 2);
    const Picture resting = render_stage(stage);
    const std::vector<uint8_t> settled = component().cropPicture();
    ASSERT_FALSE(settled.empty());
    EXPECT_TRUE(right_after == settled) << "the two crops differ";
    // The filters do draw the square differently, so a crop taken fast would differ.
    int differing = 0;
    for (int y = kSquareY; y < kSquareY + kSquareSize; y += 5) {
      for (int x = kSquareX; x < kSquareX + kSquareSize; x += 5) {
        differing += moving.pixel(x, y) != resting.pixel(x, y);
      }
    }
    EXPECT_GT(differing, 100);
    tap(header().back_button());
    advance(600);
  }
}

}  // namespace
}  // namespace kestrum::testing
