#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "camera_session.h"

// An activity photo whose upload reaches the server while its answer is lost on the way:
// the app, talking to the server through a proxy that drops that one answer, offers the
// send again; the second send succeeds and the gallery holds the photo once. Screenshots of
// the gallery at scale 1 and 2 go to KESTRUM_CAMERA_SHOTS when that is set.
namespace kestrum::e2e {
namespace {

constexpr const char* kCitrus = "Citrus Fizz Sampling Week";
// Today's project with two activity photos in the demo.
constexpr const char* kMetro = "Metro Fitness Club";

class UploadRetryFlow : public ProxiedCameraSession {
 protected:
  // The gallery's photos that have arrived: a tile gains its mask with its photo.
  static size_t tiles(DriverClient& app) {
    size_t count = 0;
    for (const Json& node : app.find("masker", "checkinRecord_inter")) {
      if (node.value("shown", false)) ++count;
    }
    return count;
  }
  // Opens the gallery of the open project and counts its photos once they have all arrived
  // and the overlay has faded.
  static size_t open_gallery(DriverClient& app) {
    EXPECT_TRUE(tap_below_fold(app, "gallery_button", "inner_text")) << app.error();
    size_t count = 0;
    // The photos are fetched and decoded off the app's thread, in real time.
    for (int i = 0; i < 50; ++i) {
      settle(app, 100);
      const size_t now = tiles(app);
      if (now > 0 && now == count && !shown(app, "checking")) break;
      count = now;
      usleep(50000);
    }
    return count;
  }
};

TEST_F(UploadRetryFlow, AnActivityPhotoWhoseAnswerWasLostIsSentAgainAndStoredOnce) {
  DriverClient& app = signed_in(1);
  ASSERT_NO_FATAL_FAILURE(open_project(app, kCitrus, 0, kMetro));
  const size_t before = open_gallery(app);
  ASSERT_GT(before, 0u) << "the demo's gallery of this project is empty";
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "back_button"}}));
  settle(app, 700);

  ASSERT_TRUE(tap_below_fold(app, "camera_button", "inner_text")) << app.error();
  settle(app, 400);
  ASSERT_TRUE(app.ok({{"cmd", "permission"}, {"library", "granted"}}));
  settle(app, 100);
  ASSERT_EQ(text(app, "description_"), kActivityPrompt);
  ASSERT_NO_FATAL_FAILURE(pick(app, fixture_photo()));
  ASSERT_EQ(text(app, "description_"), kAdjust);

  // The upload reaches the server and is stored; its answer never comes back. It goes on a
  // new connection: on a kept-alive one that dies before any answer byte, the HTTP client
  // sends the request again by itself, and the page would never see the loss.
  proxy_->end_connections();
  proxy_->drop_next_answer(kUploadRequest);
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "crop_send"}}));
  settle(app, 500);
  EXPECT_EQ(proxy_->dropped(), 1);
  EXPECT_EQ(text(app, "description_"), kFailed);
  EXPECT_TRUE(shown(app, "crop_send"));
  shots(app, "retry_failed");

  // The framing is as it was, so the same bytes go again.
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "crop_send"}}));
  settle(app, 500);
  EXPECT_EQ(text(app, "description_"), kSent);
  EXPECT_TRUE(shown(app, "complete_"));

  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "back_button"}}));
  settle(app, 700);
  EXPECT_EQ(open_gallery(app), before + 1);
  shots(app, "retry_gallery");
  // The server saw the second send as the first one again, once.
  const std::string log = read_file(dir_ + "/server.log");
  const std::string retry = "upload retry recognised: user photos project ";
  const size_t at = log.find(retry);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(retry, at + 1), std::string::npos) << log;
  EXPECT_EQ(proxy_->dropped(), 1);
}

}  // namespace
}  // namespace kestrum::e2e
