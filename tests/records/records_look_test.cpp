// The records pages as a person sees them, written to PNG files for a look: an empty
// check-in page, the empty gallery's notice and the retry over a failed records request.
#include <gtest/gtest.h>

#include "records_fixture.h"

namespace kestrum::testing {
namespace {

class RecordsLookTest : public RecordsTest {
 protected:
  std::string shot(const std::string& name) {
    return std::string(KESTRUM_RECORDS_SHOTS_DIR) + "/" + name + ".png";
  }
};

TEST_F(RecordsLookTest, EmptyPagesAndTheRetry) {
  open_checkin_records();
  answer("checkinrecord.php", "<records/>");
  advance(600);
  EXPECT_TRUE(screenshot(shot("checkin_empty")));
  back_to_project();
  open_gallery();
  answer("galleryrecord.php", "<records/>");
  advance(600);
  EXPECT_TRUE(shown("no_photo"));
  EXPECT_TRUE(screenshot(shot("gallery_empty")));
  back_to_project();
  open_gallery();
  fail("galleryrecord.php");
  advance(100);
  EXPECT_TRUE(screenshot(shot("gallery_retry")));
}

}  // namespace
}  // namespace kestrum::testing
