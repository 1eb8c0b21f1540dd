#include <gtest/gtest.h>

#include <string>

#include "camera_session.h"

// The check-in photo over real HTTP: the check-in button, both permissions, a photo from the
// library (4000 × 3000, turned by its EXIF orientation), dragged and pinched, sent; then the
// send failing while the server is down and succeeding once it is back. Screenshots of every
// state at scale 1 and 2 go to KESTRUM_CAMERA_SHOTS when that is set.
namespace kestrum::e2e {
namespace {

constexpr const char* kEastgate = "Eastgate Shopping Centre";

class CameraFlow : public CameraSession {
 protected:
  void open_checkin(DriverClient& app) {
    ASSERT_NO_FATAL_FAILURE(open_project(app, kRoadshow, 1, kEastgate));
    reopen_checkin(app);
  }
  void reopen_checkin(DriverClient& app) {
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "checkin_button"}, {"under", "inner_text"}}))
        << app.error();
    settle(app, 400);
  }
  void shots(DriverClient& app, const std::string& state) {
    CameraSession::shots(app, "camera_" + state);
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
  EXPECT_EQ(text(app, "description_"), kActivityPrompt);
  shots(app, "waiting_activity");
}

}  // namespace
}  // namespace kestrum::e2e
