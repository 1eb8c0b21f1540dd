// The sample photos for the app's picker, read back by the app's own decoder: the portrait
// is stored on its side and stands upright through its Exif orientation, the others are
// plain; the admin command writes them all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "cli/admin_commands.h"
#include "demo/demo_pictures.h"
#include "platform/image/exif_orientation.h"
#include "platform/image/image_decoder.h"

namespace kestrum::server {
namespace {

struct Expected {
  std::string file;
  int stored_width, stored_height, orientation;
};

TEST(SamplePhotosTest, EachPhotoHasItsStoredSizeAndOrientation) {
  const std::vector<SamplePhoto> photos = sample_photos();
  const std::vector<Expected> expected = {{"checkin_portrait.jpg", 4000, 3000, 6},
                                          {"booth_wide.jpg", 1920, 1440, 1},
                                          {"booth_small.jpg", 640, 480, 1}};
  ASSERT_EQ(photos.size(), expected.size());
  for (size_t i = 0; i < photos.size(); ++i) {
    SCOPED_TRACE(expected[i].file);
    EXPECT_EQ(photos[i].file, expected[i].file);
    const auto bytes = byte_span(photos[i].jpeg);
    EXPECT_EQ(jpeg_orientation(bytes), expected[i].orientation);
    const DecodeResult whole = decode_image(bytes, DecodeBox{100, 100});
    ASSERT_TRUE(whole.ok()) << to_string(whole.error());
    const bool turned = expected[i].orientation == 6;
    EXPECT_EQ(whole.image().full_size.width,
              turned ? expected[i].stored_height : expected[i].stored_width);
    EXPECT_EQ(whole.image().full_size.height,
              turned ? expected[i].stored_width : expected[i].stored_height);
  }
}

TEST(SamplePhotosTest, ThePortraitStandsUprightWithTheShopSignOnTop) {
  const DecodeResult decoded = decode_image(byte_span(sample_photos()[0].jpeg), {375, 500});
  ASSERT_TRUE(decoded.ok());
  const Picture& picture = decoded.image().picture;
  ASSERT_LT(picture.width(), picture.height());
  // The sign's teal near the top left; turned the wrong way the camera's dark stamp would
  // be there.
  const double sx = picture.width() / 750.0, sy = picture.height() / 1000.0;
  const Rgba sign = picture.pixel(static_cast<int>(120 * sx), static_cast<int>(60 * sy));
  EXPECT_NEAR(sign.r, 0x1B, 24);
  EXPECT_NEAR(sign.g, 0x99, 24);
  EXPECT_NEAR(sign.b, 0x8B, 24);
  const Rgba stamp = picture.pixel(static_cast<int>(700 * sx), static_cast<int>(990 * sy));
  EXPECT_LT(stamp.r + stamp.g + stamp.b, 3 * 110);
}

TEST(SamplePhotosTest, TheCommandWritesEveryPhotoIntoANewFolder) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                       ("sample-photos-" + std::to_string(::getpid())) / "new";
  std::ostringstream out, err;
  ASSERT_EQ(admin_sample_photos(folder.string(), {out, err}), 0) << err.str();
  for (const SamplePhoto& photo : sample_photos()) {
    EXPECT_EQ(std::filesystem::file_size(folder / photo.file), photo.jpeg.size()) << photo.file;
    EXPECT_NE(out.str().find((folder / photo.file).string()), std::string::npos);
  }
  std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace kestrum::server
