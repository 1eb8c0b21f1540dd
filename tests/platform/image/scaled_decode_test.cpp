#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "allocation_probe.h"
#include "image_fixtures.h"
#include "platform/image/decode_size.h"
#include "platform/image/image_decoder.h"

namespace kestrum {
namespace {

using namespace image_fixtures;

// One 4000 × 3000 photo for the whole table (made once: it takes a moment).
const std::string& photo_4000x3000() {
  static const std::string bytes = encode_jpeg(Rgba8(4000, 3000), {.subsample_420 = true});
  return bytes;
}

struct ScaleCase {
  const char* name;
  std::function<std::string()> bytes;
  DecodeBox box;
  PixelSize read;    // what the decoder reads before bringing it down (the factor shows in it)
  PixelSize pixels;  // what it hands back: the fit
  PixelSize full;
};

// A failing case prints its name.
void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.name;
}

class ScaledDecode : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledDecode, ReadsTheSmallestSizeThatCoversTheFitAndKeepsTheFit) {
  const auto& c = GetParam();
  const std::string bytes = c.bytes();
  allocation_probe::reset();
  auto result = decode_image(byte_span(bytes), c.box);
  const size_t largest = allocation_probe::largest();
  ASSERT_TRUE(result.ok()) << to_string(result.error());
  const Picture& p = result.image().picture;
  EXPECT_EQ((PixelSize{p.width(), p.height()}), c.pixels);
  EXPECT_EQ(result.image().full_size, c.full);
  // No allocation beyond the read's pixels (and the allocators' own few bytes): the decoder
  // never read a larger step. The next step up takes at least twice as much.
  const size_t read_bytes = size_t(c.read.width) * size_t(c.read.height) * 4;
  EXPECT_LE(largest, read_bytes + read_bytes / 64 + 4096);
}

std::string turned_photo() {
  return with_app1(photo_4000x3000(), exif_payload(6));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScaledDecode,
    testing::Values(
        // 4000 × 3000: fits 300 × 225, 480 × 360 and 960 × 720.
        ScaleCase{"jpeg_300_box_eighth",
                  photo_4000x3000,
                  {300, 300},
                  {500, 375},
                  {300, 225},
                  {4000, 3000}},
        ScaleCase{"jpeg_480x360_eighth",
                  photo_4000x3000,
                  {480, 360},
                  {500, 375},
                  {480, 360},
                  {4000, 3000}},
        ScaleCase{"jpeg_960x720_quarter",
                  photo_4000x3000,
                  {960, 720},
                  {1000, 750},
                  {960, 720},
                  {4000, 3000}},
        ScaleCase{"jpeg_whole",
                  photo_4000x3000,
                  DecodeBox::whole(),
                  {4000, 3000},
                  {4000, 3000},
                  {4000, 3000}},
        // Orientation 6: upright 3000 × 4000, so the need is compared on swapped axes.
        ScaleCase{"turned_300_box", turned_photo, {300, 300}, {375, 500}, {225, 300}, {3000, 4000}},
        ScaleCase{"turned_480x360", turned_photo, {480, 360}, {375, 500}, {270, 360}, {3000, 4000}},
        ScaleCase{
            "turned_960x720", turned_photo, {960, 720}, {750, 1000}, {540, 720}, {3000, 4000}},
        // Fits 300 × 400: an eighth (375 × 500 upright) covers it only once the axes swap.
        ScaleCase{"turned_300x600", turned_photo, {300, 600}, {375, 500}, {300, 400}, {3000, 4000}},
        ScaleCase{"small_jpeg_whole",
                  [] { return encode_jpeg(Rgba8(200, 150)); },
                  {300, 300},
                  {200, 150},
                  {200, 150},
                  {200, 150}},
        // PNG: whole, then brought down to the fit, however little larger it is.
        ScaleCase{"png_reduced",
                  [] { return encode_png(photo_like(1000, 800), PngKind::kRgb8); },
                  {300, 300},
                  {1000, 800},
                  {300, 240},
                  {1000, 800}},
        ScaleCase{"png_under_twice_reduced",
                  [] { return encode_png(Rgba8(500, 400), PngKind::kRgb8); },
                  {300, 300},
                  {500, 400},
                  {300, 240},
                  {500, 400}},
        ScaleCase{"webp_scaled",
                  [] { return encode_webp(photo_like(1000, 800), false); },
                  {300, 300},
                  {300, 240},
                  {300, 240},
                  {1000, 800}},
        ScaleCase{"webp_small_whole",
                  [] { return encode_webp(Rgba8(120, 90)); },
                  {300, 300},
                  {120, 90},
                  {120, 90},
                  {120, 90}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DecodeSize, NeededSizeIsTheFitRoundedUpAndNeverAboveTheSource) {
  EXPECT_EQ(needed_size({4000, 3000}, {300, 300}), (PixelSize{300, 225}));
  EXPECT_EQ(needed_size({3000, 4000}, {480, 800}), (PixelSize{480, 640}));
  EXPECT_EQ(needed_size({1000, 4000}, {480, 800}), (PixelSize{200, 800}));
  EXPECT_EQ(needed_size({1001, 1000}, {100, 100}), (PixelSize{100, 100}));
  EXPECT_EQ(needed_size({240, 400}, {480, 800}), (PixelSize{240, 400}));
  EXPECT_EQ(needed_size({240, 400}, DecodeBox::whole()), (PixelSize{240, 400}));
}

TEST(DecodeSize, FactorIsTheSmallestThatCovers) {
  const ScaleFactor factors[] = {{2, 1}, {1, 1}, {3, 4}, {1, 2}, {3, 8}, {1, 4}, {1, 8}};
  EXPECT_EQ(smallest_covering_factor({4000, 3000}, {300, 225}, factors), (ScaleFactor{1, 8}));
  EXPECT_EQ(smallest_covering_factor({4000, 3000}, {501, 300}, factors), (ScaleFactor{1, 4}));
  EXPECT_EQ(smallest_covering_factor({4000, 3000}, {3001, 10}, factors), (ScaleFactor{1, 1}));
  // Never enlarged, even when asked for more than there is.
  EXPECT_EQ(smallest_covering_factor({200, 150}, {300, 225}, factors), (ScaleFactor{1, 1}));
  // Rounded up as TurboJPEG rounds: 4001 / 8 is 501.
  EXPECT_EQ(scaled_dimension(4001, {1, 8}), 501);
}

}  // namespace
}  // namespace kestrum
