// Refused updates and uploads: an error status, and nothing stored.
#include <gtest/gtest.h>

#include <filesystem>

#include "photos/jpeg_check.h"
#include "test_world.h"

namespace kestrum::server::testing {
namespace {

// GoogleTest builds a new fixture object for each test, and with it a new world, so what one test
// stores cannot disturb the counts of another.
struct EntriesTest : ::testing::Test {
  TestWorld world;
  std::string id(int64_t v) const { return std::to_string(v); }

  // Adds up the saved values of the running and the past project over all their days, so a value
  // saved under the wrong day is counted too.
  size_t stored_values() {
    size_t n = 0;
    for (int64_t p : {world.ids.running_project, world.ids.past_project}) {
      n += world.store->day_values(p).size();
    }
    return n;
  }
};

TEST_F(EntriesTest, UpdatesThatCannotBeSavedAreRefusedWithAnErrorStatus) {
  const std::string crew = id(world.ids.crew), running = id(world.ids.running_project);
  // Statuses follow the kind of refusal: 400 for a missing or unacceptable field, 403 for a known
  // user who may not write here, 404 for an unknown user or project. "1%2C2" decodes to "1,2",
  // which is no quantity, and 2025-03-16 is a well-formed day that this project does not take.
  const struct {
    std::string query;
    int status;
  } cases[] = {
      {"status=bonus&quantity=1&idName=" + crew + "&days=2025-03-14&projectid=" + running, 400},
      {"status=sales&quantity=1&titleName=Beer&idName=" + crew +
           "&days=2025-03-14&projectid=" + running,
       400},
      {"status=race&quantity=1&titleName=Cola&idName=" + crew +
           "&days=2025-03-14&projectid=" + running,
       400},  // a stock item is no race row
      {"status=sales&quantity=1%2C2&titleName=Cola&idName=" + crew +
           "&days=2025-03-14&projectid=" + running,
       400},
      {"status=pax&quantity=1&idName=" + crew + "&days=2025-03-16&projectid=" + running, 400},
      {"status=pax&quantity=1&idName=" + crew + "&days=14.03.2025&projectid=" + running, 400},
      {"status=pax&quantity=1&idName=" + id(world.ids.client) +
           "&days=2025-03-14&projectid=" + running,
       403},
      {"status=pax&quantity=1&idName=" + id(world.ids.outsider) +
           "&days=2025-03-14&projectid=" + running,
       403},
      {"status=pax&quantity=1&idName=" + crew + "&days=2025-03-14&projectid=9999", 404},
      {"status=pax&quantity=1&idName=9999&days=2025-03-14&projectid=" + running, 404},
      {"quantity=1&idName=" + crew + "&days=2025-03-14&projectid=" + running, 400},
      {"status=pax&idName=" + crew + "&days=2025-03-14&projectid=" + running, 400},
      {"status=pax&quantity=1&days=2025-03-14&projectid=" + running, 400},
      {"status=pax&quantity=1&idName=" + crew + "&projectid=" + running, 400},
      {"status=pax&quantity=1&idName=" + crew + "&days=2025-03-14", 400},
      {"status=feedback&quantity=" + std::string(4001, 'a') + "&idName=" + crew +
           "&days=2025-03-14&projectid=" + running,
       400},
  };
  for (const auto& c : cases) {
    const Reply reply = world.call("update_quantity.php", c.query);
    // The query is cut in the failure message, or the feedback row would print its 4001 letters.
    EXPECT_EQ(reply.status, c.status) << c.query.substr(0, 120);
    // The body says "no" as well, whichever error status the reply carries.
    EXPECT_EQ(kv_fields(reply.body)["status"], "no");
  }
  // Checked once after the whole table: a single value saved by any row makes this fail.
  EXPECT_EQ(stored_values(), 0u);
}

TEST_F(EntriesTest, UploadsThatAreNoPhotoOfTheProjectAreRefusedAndLeaveNoFile) {
  const std::string jpeg = tiny_jpeg();
  const std::string running = id(world.ids.running_project);
  // The first five rows vary the body and the rest send a good picture, so there only the ids can
  // be the cause. 409 stands for a project that is past or still to come. The oversized body is no
  // picture either, yet gives 413 and not 415, so size is judged first. "photos" is accepted in
  // place of a user id, as the next test shows; "someone" is not.
  const struct {
    std::string user;
    std::string project;
    std::string body;
    int status;
  } cases[] = {
      {"photos", running, "not a picture at all", 415},
      {"photos", running, "\xFF\xD8\xFF\xE0 looks like a JPEG start", 415},
      {"photos", running, jpeg.substr(0, jpeg.size() / 2), 415},  // cut short
      {"photos", running, "", 415},
      {"photos", running, std::string(kMaxPhotoBytes + 1, 'x'), 413},
      {"photos", "9999", jpeg, 404},
      {"photos", "", jpeg, 400},
      {"", running, jpeg, 400},
      {"9999", running, jpeg, 404},
      {"someone", running, jpeg, 404},
      {id(world.ids.outsider), running, jpeg, 403},
      {id(world.ids.crew), id(world.ids.past_project), jpeg, 409},
      {id(world.ids.crew), id(world.ids.future_project), jpeg, 409},
  };
  for (const auto& c : cases) {
    const Reply reply = world.call(
        "upload-multipart-v2.php",
        "cd=12&pd=P-7&user_id=" + c.user + "&project_id=" + c.project + "&barName=x.jpg", c.body);
    EXPECT_EQ(reply.status, c.status) << c.user << " " << c.project << " " << c.body.size();
  }
  // The folder and the records are checked separately: a refused upload must leave neither a file
  // without a record nor a record without a file.
  EXPECT_EQ(world.photo_folder_size(), 0u);
  EXPECT_TRUE(world.store->photos(world.ids.running_project, PhotoKind::kGallery).empty());
  EXPECT_TRUE(world.store->photos(world.ids.running_project, PhotoKind::kCheckin).empty());
}

TEST_F(EntriesTest, TheClientsFileNameIsKeptAsALabelNeverAsAPath) {
  const std::string running = id(world.ids.running_project);
  // "%2F" decodes to a slash, so the name becomes a path that would climb out of the photo folder
  // if it were used as one.
  const Reply reply = world.call(
      "upload-multipart-v2.php",
      "cd=123&pd=P-7&user_id=photos&project_id=" + running + "&barName=..%2F..%2Fkestrum.db",
      tiny_jpeg());
  ASSERT_EQ(reply.status, 200);
  const auto photos = world.store->photos(world.ids.running_project, PhotoKind::kGallery);
  // Must stop the test on failure, since photos[0] below does not exist in an empty list.
  ASSERT_EQ(photos.size(), 1u);
  EXPECT_EQ(photos[0].label, "../../kestrum.db");
  EXPECT_TRUE(PhotoFiles::valid_name(photos[0].file));
  // Read back under the server's own name, the bytes must equal the upload; this relies on
  // tiny_jpeg giving the same picture at each call.
  EXPECT_EQ(world.photos->read(photos[0].file), tiny_jpeg());
  EXPECT_EQ(world.photo_folder_size(), 1u);
  // Only without Postgres are the files on disk looked at: the picture lies under photos, and the
  // database the label names must still have content.
  if (!world.postgres()) {
    EXPECT_TRUE(std::filesystem::exists(world.folder.str() + "/photos/" + photos[0].file));
    EXPECT_GT(std::filesystem::file_size(world.folder.str() + "/kestrum.db"), 0u);
  }
}

}  // namespace
}  // namespace kestrum::server::testing
