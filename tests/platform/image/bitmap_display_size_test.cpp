/*
 * Checks that a bitmap can cover more of the stage than its picture has pixels. A photo is decoded
 * at an eighth, make_bitmap() takes over the full size that came with it, and position, scale,
 * bounds, hit tests and rendering must then all work from 400 × 320 instead of 50 × 40.
 */
#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/display/display.h"
#include "platform/image/decoded_bitmap.h"
#include "platform/image/image_decoder.h"

namespace kestrum {
namespace {

using namespace image_fixtures;

// A 400 × 320 photo read at an eighth: 50 × 40 pixels, red left half, blue right half,
// with a green bottom strip.
DecodedImage eighth() {
  Rgba8 full(400, 320, {220, 30, 30, 255});
  full.fill_rect(200, 0, 200, 320, {30, 40, 220, 255});
  full.fill_rect(0, 240, 400, 80, {30, 200, 60, 255});
  // 400 / 50 and 320 / 40 are both 8, so the box fits the photo's shape exactly.
  auto result = decode_image(byte_span(encode_png(full, PngKind::kRgb8)), {50, 40});
  EXPECT_TRUE(result.ok());
  return std::move(result).take();
}

TEST(BitmapDisplaySize, DefaultsToThePictureSoExistingBitmapsAreUnchanged) {
  Bitmap bitmap(Picture(30, 20, 0xFFFFFF, 1));
  EXPECT_EQ(bitmap.width(), 30);
  EXPECT_EQ(bitmap.height(), 20);
  bitmap.set_display_size(60, 10);
  EXPECT_EQ(bitmap.local_bounds(), (Rect{0, 0, 60, 10}));
  // A size of zero removes the override, and the picture's own 30 × 20 counts again.
  bitmap.set_display_size(0, 0);
  EXPECT_EQ(bitmap.local_bounds(), (Rect{0, 0, 30, 20}));
}

TEST(BitmapDisplaySize, AnEighthPictureStandsAtItsFullSize) {
  Stage stage;
  DecodedImage image = eighth();
  ASSERT_EQ(image.picture.width(), 50);
  auto* bitmap = stage.add_child(make_bitmap(std::move(image)));
  bitmap->set_position(40, 100);
  bitmap->set_scale(0.9);  // a page's scale applies to the full size
  // 400 × 0.9 = 360 and 320 × 0.9 = 288; starting from the 50 stored pixels it would be 45.
  EXPECT_DOUBLE_EQ(bitmap->width(), 360);
  EXPECT_DOUBLE_EQ(bitmap->height(), 288);
  EXPECT_EQ(bitmap->stage_bounds(), (Rect{40, 100, 360, 288}));
  // The box runs from (40, 100) to (400, 388), so 395 is inside, 405 is to the right of it and y
  // 392 is below it.
  EXPECT_EQ(stage.hit_test({395, 380}), bitmap);
  EXPECT_NE(stage.hit_test({405, 380}), bitmap);
  EXPECT_NE(stage.hit_test({100, 392}), bitmap);

  for (const double scale : {1.0, 2.0}) {
    const Picture shot = render_stage(stage, scale);
    // Takes stage coordinates, so one set of points serves both scales: (100, 150) reads pixel
    // (200, 300) at scale 2.
    auto at = [&](double x, double y) { return shot.pixel(int(x * scale), int(y * scale)); };
    // Taking off position and scale, y 370 is (370 - 100) / 0.9 = 300 in the photo, within the
    // green strip that begins at 240.
    const Rgba red = at(100, 150), blue = at(350, 150), green = at(200, 370);
    EXPECT_GT(red.r, 180) << scale;
    EXPECT_LT(red.b, 80) << scale;
    EXPECT_GT(blue.b, 180) << scale;
    EXPECT_LT(blue.r, 80) << scale;
    EXPECT_GT(green.g, 160) << scale;
    // Outside the full-size box the stage shows.
    EXPECT_EQ(at(405, 150), (Rgba{0x12, 0x15, 0x1C, 255})) << scale;
    EXPECT_EQ(at(200, 392), (Rgba{0x12, 0x15, 0x1C, 255})) << scale;
  }
}

}  // namespace
}  // namespace kestrum
