/*
 * Encodes small pictures on the spot, decodes them and checks pixels, sizes, orientation and the
 * reasons for refusal. The fixtures place flat coloured squares on grey, so a sample well inside a
 * square shows swapped channels or corners even after lossy coding. Two parameterised suites run
 * one body over a table of formats and over the eight EXIF orientations, while the other tests
 * damage or patch valid files. The memory test relies on process-wide counters, which it resets
 * right before each decode it measures.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include "allocation_probe.h"
#include "image_fixtures.h"
#include "platform/image/exif_orientation.h"
#include "platform/image/image_decoder.h"
#include "platform/image/image_limits.h"

namespace kestrum {
namespace {

using namespace image_fixtures;

// Red and blue differ by 210 in kRed and by 20 in kGreen, more than the widest tolerance of 16
// used here, so swapped channels cannot pass. kGrey is the background around the marked squares.
constexpr Rgba kRed{230, 20, 20, 255};
constexpr Rgba kGreen{20, 200, 40, 255};
constexpr Rgba kGrey{128, 128, 128, 255};

DecodeResult decode(const std::string& bytes, DecodeBox box = DecodeBox::whole()) {
  return decode_image(byte_span(bytes), box);
}

// Each channel may be off by tolerance and no more. The subtraction is done in int, so 20 against
// 230 gives 210 and does not wrap as a byte would.
testing::AssertionResult near(Rgba got, Rgba want, int tolerance) {
  const auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
  if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a))
    return testing::AssertionFailure()
           << "got " << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a)
           << " want " << int(want.r) << "," << int(want.g) << "," << int(want.b) << ","
           << int(want.a);
  return testing::AssertionSuccess();
}

// A 40 × 24 picture with a red top-left and a green bottom-right square of 8.
Rgba8 corners() {
  return marked(40, 24, Corner::kTopLeft, Corner::kBottomRight, 8);
}

// Half-transparent blue over the left half, for the alpha formats.
Rgba8 with_alpha() {
  Rgba8 image = corners();
  // Covers columns 0 to 19 of rows 12 to 23, below the red square and left of the green one, so
  // the samples taken from those two hold for the alpha formats as well.
  image.fill_rect(0, 12, 20, 12, {40, 60, 220, 128});
  return image;
}

// How a format keeps colour: as it is, as the grey of the red channel (a grey PNG made from
// the red channel), or as its luma (a grey JPEG).
enum class Colours { kAsIs, kRedGrey, kLuma };

Rgba expected(Rgba c, Colours colours) {
  if (colours == Colours::kAsIs) return c;
  // The 0.5 belongs to the luma branch alone and rounds it: kRed gives 68.77 + 11.74 + 2.28 =
  // 82.79 and becomes 83. As red grey the same colour is simply 230.
  const auto v = static_cast<uint8_t>(
      colours == Colours::kRedGrey ? c.r : 0.299 * c.r + 0.587 * c.g + 0.114 * c.b + 0.5);
  return {v, v, v, c.a};
}

struct FormatCase {
  const char* name;
  // A function rather than the bytes, so a picture is encoded when its case runs and not while the
  // table is being built.
  std::function<std::string()> bytes;
  int tolerance;  // lossy formats move colours a little
  Colours colours = Colours::kAsIs;
  // Set for the cases encoded from with_alpha(); it switches on the checks of the half-transparent
  // area.
  bool alpha = false;
};

// A failing case prints its name.
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

class DecodeFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(DecodeFormat, ArrivesAsPremultipliedBgraOfTheSameSize) {
  const FormatCase& c = GetParam();
  auto result = decode(c.bytes());
  ASSERT_TRUE(result.ok()) << to_string(result.error());
  const Picture& p = result.image().picture;
  EXPECT_EQ(p.width(), 40);
  EXPECT_EQ(p.height(), 24);
  // With the whole picture asked for, the full size equals the decoded size.
  EXPECT_EQ(result.image().full_size, (PixelSize{40, 24}));
  EXPECT_TRUE(near(p.pixel(3, 3), expected(kRed, c.colours), c.tolerance));
  EXPECT_TRUE(near(p.pixel(36, 20), expected(kGreen, c.colours), c.tolerance));
  // A point outside both squares: red ends at column 7 and green begins at column 32.
  EXPECT_TRUE(near(p.pixel(30, 4), kGrey, c.tolerance));
  if (c.alpha) {
    // pixel() unpremultiplies: the straight colour comes back, so the premultiplied store
    // must have been right.
    EXPECT_TRUE(near(p.pixel(10, 18), {40, 60, 220, 128}, 3));
    // Steps by stride, since rows may be padded, to pixel 10 of row 18. Blue is the lowest byte of
    // the word; premultiplied it is about 220 × 128 / 255 = 110, while a straight 220 would break
    // the limit of 128.
    const auto* raw = reinterpret_cast<const uint32_t*>(p.data() + 18 * p.stride()) + 10;
    EXPECT_LE((*raw >> 0) & 0xFF, 128u) << "blue must be premultiplied";
  }
}

// PNG and lossless WebP have to match exactly, JPEG may be off by 12 and lossy WebP by 16. The
// closing lambda turns each name into part of a test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecodeFormat,
    testing::Values(
        FormatCase{"baseline_jpeg", [] { return encode_jpeg(corners()); }, 12},
        FormatCase{"progressive_jpeg", [] { return encode_jpeg(corners(), {.progressive = true}); },
                   12},
        FormatCase{"grey_jpeg", [] { return encode_jpeg(corners(), {.grey = true}); }, 12,
                   Colours::kLuma},
        FormatCase{"png_alpha", [] { return encode_png(with_alpha(), PngKind::kRgba8); }, 0,
                   Colours::kAsIs, true},
        FormatCase{"png_rgb", [] { return encode_png(corners(), PngKind::kRgb8); }, 0},
        FormatCase{"png_palette", [] { return encode_png(with_alpha(), PngKind::kPalette); }, 0,
                   Colours::kAsIs, true},
        FormatCase{"png_grey", [] { return encode_png(corners(), PngKind::kGrey8); }, 0,
                   Colours::kRedGrey},
        FormatCase{"png_grey_alpha", [] { return encode_png(corners(), PngKind::kGreyAlpha8); }, 0,
                   Colours::kRedGrey},
        FormatCase{"png_16bit", [] { return encode_png(corners(), PngKind::kRgb16); }, 0},
        FormatCase{"webp_lossless", [] { return encode_webp(with_alpha()); }, 0, Colours::kAsIs,
                   true},
        FormatCase{"webp_lossy", [] { return encode_webp(corners(), false); }, 16}),
    [](const auto& p) { return std::string(p.param.name); });

// Where the upright picture's top-left (red) and top-right (green) corners are stored.
struct OrientationCase {
  int orientation;
  Corner red_stored;
  Corner green_stored;
};

void PrintTo(const OrientationCase& c, std::ostream* os) {
  *os << "orientation " << c.orientation;
}

class DecodeOrientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(DecodeOrientation, StandsUprightWithTheMarkedCornersInPlace) {
  const auto& c = GetParam();
  // Orientations 5 to 8 swap the axes, so an upright 48 × 32 picture is stored as 32 × 48.
  const bool turned = c.orientation >= 5;
  // Upright 48 × 32; stored turned where the orientation turns it.
  const Rgba8 stored = marked(turned ? 32 : 48, turned ? 48 : 32, c.red_stored, c.green_stored, 10);
  // EXIF data may come in either byte order, and the same orientation has to be read from both.
  for (const bool big_endian : {false, true}) {
    auto result = decode(with_app1(encode_jpeg(stored), exif_payload(c.orientation, big_endian)));
    ASSERT_TRUE(result.ok());
    const Picture& p = result.image().picture;
    ASSERT_EQ(p.width(), 48);
    ASSERT_EQ(p.height(), 32);
    EXPECT_EQ(result.image().full_size, (PixelSize{48, 32}));
    // Two neighbouring corners are enough to tell the eight orientations apart: a mirrored and a
    // turned picture may agree on one of them but not on both.
    EXPECT_TRUE(near(p.pixel(4, 4), kRed, 12)) << "top-left";
    EXPECT_TRUE(near(p.pixel(43, 4), kGreen, 12)) << "top-right";
    EXPECT_TRUE(near(p.pixel(4, 27), kGrey, 12)) << "bottom-left";
    EXPECT_TRUE(near(p.pixel(43, 27), kGrey, 12)) << "bottom-right";
  }
}

// Orientation 6, for example, needs a quarter turn clockwise: the stored bottom-left moves to the
// top-left and the stored top-left to the top-right, so red is stored at the bottom left and green
// at the top left.
INSTANTIATE_TEST_SUITE_P(
    AllEight, DecodeOrientation,
    testing::Values(OrientationCase{1, Corner::kTopLeft, Corner::kTopRight},
                    OrientationCase{2, Corner::kTopRight, Corner::kTopLeft},
                    OrientationCase{3, Corner::kBottomRight, Corner::kBottomLeft},
                    OrientationCase{4, Corner::kBottomLeft, Corner::kBottomRight},
                    OrientationCase{5, Corner::kTopLeft, Corner::kBottomLeft},
                    OrientationCase{6, Corner::kBottomLeft, Corner::kTopLeft},
                    OrientationCase{7, Corner::kBottomRight, Corner::kTopRight},
                    OrientationCase{8, Corner::kTopRight, Corner::kBottomRight}),
    [](const auto& p) { return "orientation_" + std::to_string(p.param.orientation); });

TEST(ExifOrientation, BrokenOrOddBlocksMeanUpright) {
  // The damaged copies start from 6, not 1, so an answer of 1 shows that the damage was noticed.
  const std::string good = exif_payload(6);
  struct Case {
    const char* name;
    std::string payload;
  } cases[] = {
      {"truncated", good.substr(0, 18)},
      {"ifd_offset_past_end",
       [&] {
         std::string s = good;
         // Six bytes of "Exif\0\0", two of byte order and two of magic number come first, which
         // puts the offset at byte 10.
         s[10] = '\x7F';  // IFD0 offset far outside the block
         return s;
       }()},
      {"no_entries",
       [&] {
         std::string s = good;
         // The entry count follows the eight-byte TIFF header, so it begins at byte 14; with zero
         // there is no entry left to read.
         s[14] = 0;
         return s;
       }()},
      {"entry_cut_short", good.substr(0, 24)},
      {"value_out_of_range", exif_payload(9)},
      {"value_zero", exif_payload(0)},
      {"wrong_type",
       [&] {
         std::string s = good;
         // The entry begins at byte 16 with a two-byte tag, so its type is at 18. Its value would
         // begin at 24, which is where entry_cut_short ends.
         s[18] = 4;  // LONG instead of SHORT
         return s;
       }()},
      {"not_tiff", std::string("Exif\0\0garbage-garbage-garbage", 29)},
      {"header_only", std::string("Exif\0\0", 6)},
  };
  const Rgba8 image = marked(48, 32, Corner::kTopLeft, Corner::kTopRight, 10);
  for (const auto& c : cases) {
    // Each block is read alone and then inside a JPEG, since a bad tag must not cost the user the
    // picture. A width of 48 shows that it was not turned by a quarter.
    EXPECT_EQ(read_exif_orientation(byte_span(c.payload)), 1) << c.name;
    auto result = decode(with_app1(encode_jpeg(image), c.payload));
    ASSERT_TRUE(result.ok()) << c.name;
    EXPECT_EQ(result.image().picture.width(), 48) << c.name;
    EXPECT_TRUE(near(result.image().picture.pixel(4, 4), kRed, 12)) << c.name;
  }
  // The counter-check: without it a reader that answers 1 to everything would pass.
  EXPECT_EQ(read_exif_orientation(byte_span(good)), 6);
}

TEST(ExifOrientation, OnlyTheSegmentBeforeTheImageDataCounts) {
  const std::string jpeg = encode_jpeg(corners());
  EXPECT_TRUE(find_exif_segment(byte_span(jpeg)).empty());
  const std::string tagged = with_app1(jpeg, exif_payload(3));
  const auto segment = find_exif_segment(byte_span(tagged));
  // What comes back is the payload alone, without the marker and length in front of it, so it
  // equals what with_app1() was given.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(segment.data()), segment.size()),
            exif_payload(3));
  // A segment length that runs past the end is no segment.
  std::string cut = tagged.substr(0, 10);
  EXPECT_TRUE(find_exif_segment(byte_span(cut)).empty());
}

TEST(DecodeRefusal, BadBytesGiveTheirReason) {
  const std::string jpeg = encode_jpeg(photo_like(64, 48));
  const std::string png = encode_png(corners(), PngKind::kRgb8);
  const std::string webp = encode_webp(corners());
  // Three bytes of a JPEG are enough to be recognised, so jpeg_header_only is corrupt and not "no
  // image". The size cases patch the header of a small valid file: 16385 × 10 is only 163,850
  // pixels and can fail on its width alone, while 12000 × 9000 makes 108 megapixels with shorter
  // sides. The last case begins with a whole valid JPEG, so only its length can be the reason.
  struct Case {
    const char* name;
    std::string bytes;
    DecodeError want;
  } cases[] = {
      {"empty", "", DecodeError::kNotImage},
      {"text", "<html>not found</html>", DecodeError::kNotImage},
      {"gif", "GIF89a\x01\x00\x01\x00", DecodeError::kNotImage},
      {"truncated_jpeg", jpeg.substr(0, jpeg.size() * 6 / 10), DecodeError::kCorrupt},
      {"jpeg_header_only", jpeg.substr(0, 3), DecodeError::kCorrupt},
      {"truncated_png", png.substr(0, png.size() - 30), DecodeError::kCorrupt},
      {"truncated_webp", webp.substr(0, webp.size() / 2), DecodeError::kCorrupt},
      {"jpeg_60000_square", with_jpeg_size(jpeg, 60000, 60000), DecodeError::kTooLarge},
      {"jpeg_16385_wide", with_jpeg_size(jpeg, 16385, 10), DecodeError::kTooLarge},
      {"jpeg_over_100_megapixels", with_jpeg_size(jpeg, 12000, 9000), DecodeError::kTooLarge},
      {"png_60000_square", with_png_size(png, 60000, 60000), DecodeError::kTooLarge},
      {"over_32_megabytes", jpeg + std::string(image_limits::kMaxEncodedBytes, '\0'),
       DecodeError::kTooLarge},
  };
  for (const auto& c : cases) {
    // Asking for a small result does not lift the limits: they apply to the size the file
    // declares.
    auto result = decode(c.bytes, {300, 300});
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), c.want) << c.name << ": " << to_string(result.error());
  }
}

TEST(DecodeRefusal, AHugeHeaderTakesNoMemoryForItsPixels) {
  const std::string jpeg = encode_jpeg(corners());
  const std::string png = encode_png(corners(), PngKind::kRgb8);
  for (const std::string& bytes :
       {with_jpeg_size(jpeg, 60000, 60000), with_png_size(png, 60000, 60000)}) {
    // Done after the bytes are encoded, so the fixtures' own allocations do not count.
    allocation_probe::reset();
    EXPECT_EQ(decode(bytes).error(), DecodeError::kTooLarge);
    // At four bytes a pixel, 60000 × 60000 would need 14.4 GB. Staying under 1 MB shows that the
    // declared size is refused before a pixel buffer is taken.
    EXPECT_LT(allocation_probe::largest(), size_t{1} << 20);
  }
  // The probe sees the decoders' allocations: a 1000 × 1000 picture takes its 4 MB.
  const std::string big = encode_jpeg(Rgba8(1000, 1000));
  allocation_probe::reset();
  ASSERT_TRUE(decode(big).ok());
  // Guards the loop above, which would also pass with a probe that counted nothing.
  EXPECT_GE(allocation_probe::largest(), size_t{4'000'000});
}

}  // namespace
}  // namespace kestrum
