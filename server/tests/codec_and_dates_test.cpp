// Query reading, dates and the JPEG check: the small pieces the endpoints stand on.
#include <gtest/gtest.h>

#include "photos/jpeg_check.h"
#include "test_world.h"
#include "util/civil_date.h"
#include "util/form_codec.h"
#include "util/work_slots.h"

namespace kestrum::server::testing {
namespace {

TEST(FormFieldsTest, ReadsTheAppsQueriesIncludingTheBareTimeStamp) {
  // The escaped %2B must stay a plus while the bare "+" becomes a space. The last piece has no "="
  // and reads as an empty value, which differs from the nothing that "missing" gives.
  const auto fields = FormFields::from_target(
      "/kestrum/access.php?onesignal=null&barName=A%40B.C&barPassword=X%2BY+Z&1741953600000");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->get("onesignal"), "null");
  EXPECT_EQ(fields->get("barName"), "A@B.C");
  EXPECT_EQ(fields->get("barPassword"), "X+Y Z");
  EXPECT_EQ(fields->get("1741953600000"), "");
  EXPECT_EQ(fields->get("missing"), std::nullopt);
}

TEST(FormFieldsTest, TheFirstOfRepeatedNamesCountsAndBadEscapesAreRefused) {
  EXPECT_EQ(FormFields::parse("a=1&a=2")->get("a"), "1");
  EXPECT_EQ(FormFields::parse("a=x=y")->get("a"), "x=y");
  EXPECT_TRUE(FormFields::parse("")->all().empty());
  EXPECT_TRUE(FormFields::from_target("/kestrum/checker.php")->all().empty());
  // An escape with no digit, with one digit, with a letter outside hex, and a bad one in the name
  // instead of the value.
  for (const char* bad : {"a=%", "a=%4", "a=%G0", "%zz=1"}) EXPECT_FALSE(FormFields::parse(bad));
}

TEST(KvAnswerTest, EncodesEverythingButTheUnreservedCharacters) {
  // A space goes out as %20, not "+", and "é" as its two UTF-8 bytes, each escaped by itself.
  EXPECT_EQ(KvAnswer().add("username", "Ann Crew").add("x", "a&b=c/é").body(),
            "username=Ann%20Crew&x=a%26b%3Dc%2F%C3%A9");
}

TEST(CivilDateTest, SerialsWeekdaysAndKeysRoundTrip) {
  // The rows include the epoch day, a leap day, a Sunday for weekday 0, and the day before the
  // epoch, whose serial is -1 and must still give a weekday in 0..6.
  const struct {
    CivilDate date;
    int weekday;
    const char* key;
  } cases[] = {
      {{1970, 1, 1}, 4, "1970-01-01"},   {{2024, 2, 29}, 4, "2024-02-29"},
      {{2025, 3, 14}, 5, "2025-03-14"},  {{2024, 11, 10}, 0, "2024-11-10"},
      {{1969, 12, 31}, 3, "1969-12-31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.date.weekday(), c.weekday) << c.key;
    EXPECT_EQ(c.date.key(), c.key);
    EXPECT_EQ(CivilDate::from_serial(c.date.serial()), c.date);
    EXPECT_EQ(CivilDate::parse_key(c.key), c.date);
  }
  EXPECT_EQ((CivilDate{2024, 12, 31}.plus_days(1)), (CivilDate{2025, 1, 1}));
  for (const char* bad : {"2025-02-29", "2025-13-01", "2025-1-01", "20250314", "", "2025-03-1x"}) {
    EXPECT_FALSE(CivilDate::parse_key(bad)) << bad;
  }
}

TEST(CivilDateTest, StampsReadAsTheAppShowsThem) {
  EXPECT_EQ(display_stamp("2025-03-14T09:05"), "14 Mar 2025 09:05");
  EXPECT_EQ(display_stamp("not a stamp"), "not a stamp");
  EXPECT_EQ(weekday_name(CivilDate{2025, 3, 14}) + ", " + long_date(CivilDate{2025, 3, 14}),
            "Friday, 14 March 2025");
  // Both directions use the machine's own time zone, so the round trip does not depend on which
  // zone that is.
  const int64_t noon = local_wall_ms(CivilDate{2025, 3, 14}, 12, 30);
  EXPECT_EQ(local_stamp(noon), "2025-03-14T12:30");
}

TEST(JpegCheckTest, OnlyWholeJpegPicturesPass) {
  const std::string jpeg = tiny_jpeg();
  EXPECT_EQ(check_jpeg(jpeg), JpegVerdict::kValid);
  EXPECT_EQ(check_jpeg(jpeg.substr(0, jpeg.size() - 40)), JpegVerdict::kNotJpeg);
  EXPECT_EQ(check_jpeg("GIF89a....."), JpegVerdict::kNotJpeg);
  EXPECT_EQ(check_jpeg(""), JpegVerdict::kNotJpeg);
  // One byte over the limit. The bytes are no JPEG either, so this also shows that the size
  // verdict comes before the content verdict.
  EXPECT_EQ(check_jpeg(std::string(kMaxPhotoBytes + 1, '\xFF')), JpegVerdict::kTooLarge);
}

TEST(JpegCheckTest, AProgressivePictureOfMoreScansThanACameraWritesIsRefusedUndecoded) {
  const std::string camera = progressive_jpeg(64, true);
  ASSERT_FALSE(camera.empty());
  EXPECT_EQ(check_jpeg(camera), JpegVerdict::kValid);
  // Its last scan repeated: a small file that would make the decoder pass over every
  // coefficient thousands of times.
  const size_t last_scan = camera.rfind("\xFF\xDA");
  ASSERT_NE(last_scan, std::string::npos);
  // FF DA opens a scan. The copy runs from there to just before the last two bytes, the
  // end-of-image marker, which must stand once, after all the repeats.
  const std::string scan = camera.substr(last_scan, camera.size() - 2 - last_scan);
  std::string many = camera.substr(0, last_scan);
  for (int i = 0; i < 3000; ++i) many += scan;
  many += "\xFF\xD9";
  // Earlier checks may have left a peak behind; from here on, a peak of 0 means that no lease was
  // taken.
  jpeg_check_slots_for_testing().reset_peak();
  EXPECT_EQ(check_jpeg(many), JpegVerdict::kTooLarge);
  EXPECT_EQ(jpeg_check_slots_for_testing().peak(), 0);  // refused before any decoding
}

}  // namespace
}  // namespace kestrum::server::testing
