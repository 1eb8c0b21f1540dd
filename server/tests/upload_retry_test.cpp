// An upload whose answer was lost and that is sent again is stored once, over real HTTP.
#include <gtest/gtest.h>

#include <thread>

#include "live_server.h"
#include "photos/jpeg_check.h"
#include "photos/photo_digest.h"
#include "util/work_slots.h"

namespace kestrum::server::testing {
namespace {

// The server runs over the world and is declared after it, so it is destroyed first, while the
// store and service it uses still exist.
class UploadRetryTest : public ::testing::Test {
 protected:
  std::string id(int64_t v) const { return std::to_string(v); }
  // The address the app posts to: a check-in for a user id, a gallery photo for "photos".
  std::string upload_target(const std::string& user, int64_t project,
                            const std::string& label) const {
    // The label goes into the query as it stands, without escaping, so tests must pass labels made
    // of characters that are valid in a URL.
    return "/kestrum/upload-multipart-v2.php?cd=" + std::string(user == "photos" ? "123" : "12") +
           "&pd=P-7&user_id=" + user + "&project_id=" + id(project) + "&barName=" + label;
  }
  LiveServer::Answer upload(const std::string& user, int64_t project, const std::string& label,
                            const std::string& jpeg) {
    return server.post(upload_target(user, project, label), jpeg);
  }
  std::vector<FeedRecord> gallery(int64_t project) {
    return feed_records(
        server.get("/kestrum/galleryrecord.php?projectid=" + id(project) + "&1").body);
  }
  // This counts the files the store has on record, while photo_folder_size counts what is kept.
  // Comparing the two shows a file without a record or a record without a file. A store that
  // cannot list its files counts as zero here.
  size_t recorded() {
    return world.store->photo_files().value_or(std::vector<std::string>{}).size();
  }

  TestWorld world;
  LiveServer server{world};
};

TEST_F(UploadRetryTest, TheSameBytesSentAgainAreOnePhotoTwoSuccessesAndTheFirstLabel) {
  ASSERT_TRUE(server.listening());
  const std::string jpeg = tiny_jpeg(40);
  const int64_t project = world.ids.running_project;
  // The two names differ only in their last digit, 120 against 121, while the bytes are the same.
  // The label is therefore not part of what makes a retry, and the first one is kept.
  const auto first = upload("photos", project, "7_Booth_12_ann_IMG20252514120.jpg", jpeg);
  // The counter is read after the first upload has had its check, so any further check made for
  // the second one would show as a difference.
  const long checks = jpeg_check_slots_for_testing().granted();
  const auto again = upload("photos", project, "7_Booth_12_ann_IMG20252514121.jpg", jpeg);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(kv_fields(again.body)["status"], "yes");
  // Recognised by its bytes alone: no second picture check.
  EXPECT_EQ(jpeg_check_slots_for_testing().granted(), checks);

  const auto tiles = gallery(project);
  ASSERT_EQ(tiles.size(), 1u);
  const std::string prefix = "http://127.0.0.1:" + std::to_string(server.port());
  // The gallery gives a full address, while get takes a path, so the server's own prefix is cut
  // off. What comes back must be the uploaded bytes, unchanged.
  EXPECT_EQ(server.get(tiles[0].at("picURL").substr(prefix.size())).body, jpeg);
  const auto photos = world.store->photos(project, PhotoKind::kGallery);
  ASSERT_EQ(photos.size(), 1u);
  EXPECT_EQ(photos[0].label, "7_Booth_12_ann_IMG20252514120.jpg");
  EXPECT_EQ(world.photo_folder_size(), 1u);
  // One line, and nothing of the request beyond who, where and which bytes.
  EXPECT_EQ(world.logged.lines(),
            std::vector<std::string>{"upload retry recognised: user photos project " + id(project) +
                                     " digest " + photo_digest(jpeg).substr(0, 8)});
}

TEST_F(UploadRetryTest, ACheckInSentAgainIsLoggedUnderItsUser) {
  const std::string jpeg = tiny_jpeg(41);
  const std::string crew = id(world.ids.crew);
  EXPECT_EQ(upload(crew, world.ids.running_project, "a.jpg", jpeg).status, 200);
  EXPECT_EQ(upload(crew, world.ids.running_project, "b.jpg", jpeg).status, 200);
  EXPECT_EQ(world.store->photos(world.ids.running_project, PhotoKind::kCheckin).size(), 1u);
  ASSERT_EQ(world.logged.lines().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the line begins with this text. The digest after it is left unchecked here.
  EXPECT_EQ(world.logged.lines()[0].rfind("upload retry recognised: user " + crew + " project " +
                                              id(world.ids.running_project) + " digest ",
                                          0),
            0u)
      << world.logged.lines()[0];
}

// The two uploads of a case agree in everything that identifies a photo except the one thing
// named. Both must succeed and add a record, and none may be logged as a retry.
TEST_F(UploadRetryTest, WhatDiffersInBytesProjectUserDayOrKindIsANewPhoto) {
  const std::string crew = id(world.ids.crew), crew2 = id(world.ids.crew2);
  const int64_t running = world.ids.running_project, past = world.ids.past_project;
  struct Upload {
    std::string user;
    int64_t project;
    unsigned char shade_offset;  // 0: the first upload's bytes
  };
  const struct {
    const char* what;
    Upload first, second;
    bool next_day;  // the server's clock moves on a day between the two
  } cases[] = {
      {"other bytes", {"photos", running, 0}, {"photos", running, 100}, false},
      {"another project", {"photos", running, 0}, {"photos", past, 0}, false},
      {"another user", {crew, running, 0}, {crew2, running, 0}, false},
      {"the other kind", {crew, running, 0}, {"photos", running, 0}, false},
      {"another day", {crew, running, 0}, {crew, running, 0}, true},  // last: the clock moves
  };
  unsigned char shade = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases use shades 30, 50, 70, 90 and 110, and the first one also 30 + 100 = 130. No shade
    // repeats between cases, so an upload cannot match a photo left by an earlier case.
    shade = static_cast<unsigned char>(shade + 20);  // each case bytes of its own
    const size_t before = recorded();
    const auto first = upload(c.first.user, c.first.project, "first.jpg",
                              tiny_jpeg(static_cast<unsigned char>(shade + c.first.shade_offset)));
    // The clock goes from 14 to 15 March, which is still within the running project's 13 to 15
    // March. A longer step would leave the project's days and test something else.
    if (c.next_day) world.clock.advance(24 * 3600 * 1000);
    const auto second =
        upload(c.second.user, c.second.project, "second.jpg",
               tiny_jpeg(static_cast<unsigned char>(shade + c.second.shade_offset)));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(second.status, 200) << second.body;
    EXPECT_EQ(recorded(), before + 2);
  }
  EXPECT_EQ(world.photo_folder_size(), recorded());
  EXPECT_TRUE(world.logged.lines().empty());
}

// Sixteen threads send the same bytes under different labels, so several can arrive before the
// first photo is stored. Whichever wins, one record and one file may remain, and the losers must
// still be told yes.
TEST_F(UploadRetryTest, SixteenIdenticalUploadsAtOnceAreOneRecordOneFileAndSixteenSuccesses) {
  const std::string jpeg = tiny_jpeg(77);
  const int64_t project = world.ids.running_project;
  constexpr int kUploads = 16;
  // The vector has its full size before the threads start, and each thread writes only its own
  // element, so no lock is needed. The answers are read after the joins.
  std::vector<LiveServer::Answer> answers(kUploads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kUploads; ++i) {
    threads.emplace_back([&, i] {
      answers[static_cast<size_t>(i)] =
          upload("photos", project, "n" + std::to_string(i) + ".jpg", jpeg);
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& answer : answers) {
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(kv_fields(answer.body)["status"], "yes");
  }
  EXPECT_EQ(gallery(project).size(), 1u);
  EXPECT_EQ(recorded(), 1u);
  EXPECT_EQ(world.photo_folder_size(), 1u);
  // One upload is stored and the other 15 are each logged as a recognised retry.
  EXPECT_EQ(world.logged.lines().size(), static_cast<size_t>(kUploads - 1));
}

TEST_F(UploadRetryTest, EveryRefusalStaysARefusalAlsoForBytesAlreadyStored) {
  const std::string jpeg = tiny_jpeg(90);
  ASSERT_EQ(upload("photos", world.ids.running_project, "a.jpg", jpeg).status, 200);
  // The stored bytes under a key the landed checks refuse: the refusal, not the success.
  EXPECT_EQ(upload(id(world.ids.outsider), world.ids.running_project, "a.jpg", jpeg).status, 403);
  // The project is on 20 March and the clock stands at 14 March, so the check-in is too early and
  // is refused, although the user belongs to the crew.
  EXPECT_EQ(upload(id(world.ids.crew), world.ids.future_project, "a.jpg", jpeg).status, 409);
  EXPECT_EQ(upload("photos", 9999, "a.jpg", jpeg).status, 404);
  EXPECT_EQ(upload("9999", world.ids.running_project, "a.jpg", jpeg).status, 404);
  // Bytes that were never a picture are checked whatever was stored before.
  EXPECT_EQ(upload("photos", world.ids.running_project, "x.jpg", "not a picture").status, 415);
  // The second try gets the same 415, so a refused upload leaves nothing behind that would let its
  // repeat pass as a retry.
  EXPECT_EQ(upload("photos", world.ids.running_project, "x.jpg", "not a picture").status, 415);
  EXPECT_EQ(recorded(), 1u);
  EXPECT_EQ(world.photo_folder_size(), 1u);
}

}  // namespace
}  // namespace kestrum::server::testing
