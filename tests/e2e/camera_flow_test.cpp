#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_session_fixture.h"
#include "image_fixtures.h"

// The check-in photo over real HTTP: the check-in button, both permissions, a photo from the
// library (4000 × 3000, turned by its EXIF orientation), dragged and pinched, sent; then the
// send failing while the server is down and succeeding once it is back. Screenshots of every
// state at scale 1 and 2 go to KESTRUM_CAMERA_SHOTS when that is set.
namespace kestrum::e2e {
namespace {

constexpr const char* kRoadshow = "Brightline Granola Roadshow";
constexpr const char* kEastgate = "Eastgate Shopping Centre";
constexpr const char* kSent = "Alright Sparky, Your photo has been uploaded!";
constexpr const char* kFailed = "Oh no, something went wrong. please try again.";
constexpr const char* kAdjust =
    "Great! Now, Adjust your photo to fit nicely into the square size shape.";

class CameraFlow : public AppSessionTest {
 protected:
  static std::string text(DriverClient& app, const std::string& name) {
    const Json found = app.find(name);
    return found.empty() ? "<none>" : found.front().value("text", "");
  }
  static bool shown(DriverClient& app, const std::string& name) {
    return app.shown(name).is_object();
  }
  void shots(DriverClient& app, const std::string& state) {
    const char* dir = std::getenv("KESTRUM_CAMERA_SHOTS");
    if (dir == nullptr) return;
    fs::create_directories(dir);
    for (int scale : {1, 2}) {
      const std::string path =
          std::string(dir) + "/camera_" + state + "_x" + std::to_string(scale) + ".png";
      EXPECT_TRUE(app.ok({{"cmd", "screenshot"}, {"path", path}, {"scale", scale}})) << path;
    }
  }
  std::string fixture_photo() {
    image_fixtures::Rgba8 photo = image_fixtures::photo_like(4000, 3000, 7);
    const std::string jpeg = image_fixtures::with_app1(
        image_fixtures::encode_jpeg(photo, {.quality = 85}), image_fixtures::exif_payload(6));
    const std::string path = dir_ + "/venue.jpg";
    std::ofstream(path, std::ios::binary) << jpeg;
    return path;
  }
  void open_checkin(DriverClient& app) {
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", kRoadshow}, {"under", "row_container"}}));
    settle(app, 700);
    const Json days = app.find("titlename_", "row_container");
    ASSERT_GT(days.size(), 1u);
    ASSERT_TRUE(
        app.ok({{"cmd", "tap"}, {"name", days[1].value("text", "")}, {"under", "row_container"}}));
    settle(app, 700);
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", kEastgate}, {"under", "row_container"}}));
    settle(app, 700);
    reopen_checkin(app);
  }
  void reopen_checkin(DriverClient& app) {
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "checkin_button"}, {"under", "inner_text"}}))
        << app.error();
    settle(app, 400);
  }
  void pick(DriverClient& app, const std::string& path) {
    ASSERT_TRUE(app.ok({{"cmd", "library"}, {"result", "complete"}, {"file", path}}));
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "upload_picture"}})) << app.error();
    // The file is read and decoded off the app's thread, in real time.
    for (int i = 0; i < 50 && text(app, "description_") != kAdjust; ++i) {
      settle(app, 100);
      usleep(50000);
    }
  }
};

TEST_F(CameraFlow, ACheckinPhotoIsFramedAndSentAndASendRefusedByADownServerWorksAfter) {
  DriverClient& app = launch();
  ASSERT_EQ(app.wait_for_screen(2, kStartupLimitMs), 2);
  sign_in(app, account(1));
  settle(app, 1200);
  open_checkin(app);
  ASSERT_TRUE(app.ok({{"cmd", "permission"}, {"camera", "granted"}}));
  settle(app, 100);
  ASSERT_TRUE(app.ok({{"cmd", "permission"}, {"library", "granted"}}));
  settle(app, 100);
  EXPECT_EQ(text(app, "description_"),
            "Take a photo of yourself at the operation venue as proof of attendance.");
  shots(app, "waiting_checkin");

  const std::string photo = fixture_photo();
  pick(app, photo);
  ASSERT_EQ(text(app, "description_"), kAdjust);
  shots(app, "placed");

  app.ok({{"cmd", "press"}, {"x", 240}, {"y", 300}});
  for (int step = 1; step <= 5; ++step) {
    app.ok({{"cmd", "move"}, {"x", 240 + 6 * step}, {"y", 300 + 4 * step}});
  }
  app.ok({{"cmd", "release"}, {"x", 270}, {"y", 320}});
  ASSERT_TRUE(app.ok({{"cmd", "gesture"}, {"phase", "begin"}, {"x", 240}, {"y", 290}}));
  ASSERT_TRUE(app.ok({{"cmd", "gesture"},
                      {"phase", "change"},
                      {"scale", 1.6},
                      {"rotation", 0.25},
                      {"x", 240},
                      {"y", 290}}));
  settle(app, 100);
  shots(app, "framed");

  // A paused server takes the upload and answers nothing until it goes on.
  ASSERT_TRUE(server_->pause());
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "crop_send"}}));
  app.send({{"cmd", "advance"}, {"ms", 50}});
  EXPECT_EQ(text(app, "description_"), "Wait a moment, We are processing your photo.");
  shots(app, "uploading");
  ASSERT_TRUE(server_->resume());
  settle(app, 500);
  EXPECT_EQ(text(app, "description_"), kSent);
  EXPECT_TRUE(shown(app, "complete_"));
  EXPECT_FALSE(shown(app, "crop_send"));
  shots(app, "uploaded");

  // Down: the send fails; back up, the second tap succeeds.
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "back_button"}}));
  settle(app, 700);
  reopen_checkin(app);
  pick(app, photo);
  server_->kill();
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "crop_send"}}));
  settle(app, 500);
  EXPECT_EQ(text(app, "description_"), kFailed);
  EXPECT_TRUE(shown(app, "crop_send"));
  shots(app, "failed");
  ASSERT_TRUE(server_->restart());
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "crop_send"}}));
  settle(app, 500);
  EXPECT_EQ(text(app, "description_"), kSent);

  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "back_button"}}));
  settle(app, 700);
  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "camera_button"}, {"under", "inner_text"}}));
  settle(app, 400);
  EXPECT_EQ(text(app, "description_"),
            "Capture the moments of the operation activities for report purposes");
  shots(app, "waiting_activity");
}

}  // namespace
}  // namespace kestrum::e2e
