#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "camera_session.h"

// The check-in photo over real HTTP: the check-in button, both permissions, a photo from the
// library (4000 × 3000, turned by its EXIF orientation), dragged and pinched, sent; the
// check-in records show it and the server serves the very bytes sent; then the send failing
// while the server is down and succeeding once it is back. An activity photo the same way
// into the gallery. Screenshots of every state at scale 1 and 2, and the JPEGs sent, go to
// KESTRUM_CAMERA_SHOTS when that is set.
namespace kestrum::e2e {
namespace {

constexpr const char* kEastgate = "Eastgate Shopping Centre";

class CameraFlow : public ProxiedCameraSession {
 protected:
  void open_checkin(DriverClient& app) {
    ASSERT_NO_FATAL_FAILURE(open_project(app, kRoadshow, 1, kEastgate));
    reopen_checkin(app);
  }
  static void grant_both(DriverClient& app) {
    ASSERT_TRUE(app.ok({{"cmd", "permission"}, {"camera", "granted"}}));
    settle(app, 100);
    ASSERT_TRUE(app.ok({{"cmd", "permission"}, {"library", "granted"}}));
    settle(app, 100);
  }
  static void send_and_settle(DriverClient& app) {
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "crop_send"}}));
    settle(app, 500);
  }
  // Kept beside the screenshots when they are asked for.
  static void keep(const std::string& jpeg, const std::string& name) {
    const char* dir = std::getenv("KESTRUM_CAMERA_SHOTS");
    if (dir == nullptr) return;
    fs::create_directories(dir);
    std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << jpeg;
  }
  // The bytes the server answers for `url` ("http://host:port/path?query").
  static std::string fetch(const std::string& url) {
    const size_t path_at = url.find('/', url.find("//") + 2);
    if (path_at == std::string::npos) return {};
    httplib::Client client(url.substr(0, path_at));
    const auto answer = client.Get(url.substr(path_at));
    return answer && answer->status == 200 ? answer->body : std::string();
  }
  // Whether a photo shown on the open records page is served as exactly `jpeg`.
  static bool records_show(DriverClient& app, const std::string& jpeg) {
    for (const Json& box : app.find("loader", "checkinRecord_inter")) {
      if (box.value("image_state", "") == "shown" && fetch(box.value("url", "")) == jpeg)
        return true;
    }
    return false;
  }
  // The records page behind `button` shows the photo of the last upload, which the server
  // serves as exactly the bytes sent; those are kept as the `mode` upload.
  void expect_upload_in_records(DriverClient& app, const std::string& button,
                                const std::string& mode) {
    const std::string sent = last_upload();
    ASSERT_EQ(sent.substr(0, 2), "\xFF\xD8") << "the upload's body is no JPEG";
    keep(sent, "camera_uploaded_" + mode + ".jpg");
    ASSERT_TRUE(tap_below_fold(app, button, "inner_text")) << app.error();
    settle(app, 1200);
    EXPECT_TRUE(records_show(app, sent)) << "no photo on the page is served as the bytes sent";
    shots(app, mode + "_records");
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

TEST_F(CameraFlow, ACheckinPhotoIsFramedSentAndServedAndASendRefusedByADownServerWorksAfter) {
  // The crew account: its check-in records hold its own check-in of each day.
  DriverClient& app = signed_in(3);
  ASSERT_NO_FATAL_FAILURE(open_checkin(app));
  grant_both(app);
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
  // Mid-gesture the photo is drawn with the fast filter; a moment later it rests.
  shots(app, "framing");
  app.send({{"cmd", "advance"}, {"ms", 200}});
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
  // The check-in records show it, as the very bytes that were sent.
  back(app);
  expect_upload_in_records(app, "checkinRecord", "checkin");
  back(app);

  // Down: the send fails; back up, the second tap succeeds.
  reopen_checkin(app);
  pick(app, photo);
  server_->kill();
  send_and_settle(app);
  EXPECT_EQ(text(app, "description_"), kFailed);
  EXPECT_TRUE(shown(app, "crop_send"));
  shots(app, "failed");
  ASSERT_TRUE(server_->restart());
  send_and_settle(app);
  EXPECT_EQ(text(app, "description_"), kSent);
}

TEST_F(CameraFlow, AnActivityPhotoIsSentAndShowsInTheGallery) {
  DriverClient& app = signed_in(3);
  ASSERT_NO_FATAL_FAILURE(open_project(app, kRoadshow, 1, kEastgate));
  ASSERT_TRUE(tap_below_fold(app, "camera_button", "inner_text")) << app.error();
  settle(app, 400);
  grant_both(app);
  EXPECT_EQ(text(app, "description_"), kActivityPrompt);
  shots(app, "waiting_activity");

  pick(app, fixture_photo());
  ASSERT_EQ(text(app, "description_"), kAdjust);
  ASSERT_TRUE(app.ok({{"cmd", "gesture"}, {"phase", "begin"}, {"x", 240}, {"y", 290}}));
  ASSERT_TRUE(app.ok({{"cmd", "gesture"},
                      {"phase", "change"},
                      {"scale", 0.8},
                      {"rotation", -0.1},
                      {"x", 200},
                      {"y", 300}}));
  settle(app, 100);
  shots(app, "activity_framing");
  app.send({{"cmd", "advance"}, {"ms", 200}});
  shots(app, "activity_framed");
  send_and_settle(app);
  EXPECT_EQ(text(app, "description_"), kSent);
  back(app);
  expect_upload_in_records(app, "gallery_button", "activity");
}

}  // namespace
}  // namespace kestrum::e2e
