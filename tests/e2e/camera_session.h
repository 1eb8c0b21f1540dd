#pragma once
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_session_fixture.h"
#include "image_fixtures.h"
#include "loopback_proxy.h"

// A signed-in session on the camera page: the page's texts, a photo from the library and
// screenshots of the states a test reaches.
namespace kestrum::e2e {

inline constexpr const char* kRoadshow = "Brightline Granola Roadshow";
inline constexpr const char* kSent = "Alright Sparky, Your photo has been uploaded!";
inline constexpr const char* kFailed = "Oh no, something went wrong. please try again.";
inline constexpr const char* kAdjust =
    "Great! Now, Adjust your photo to fit nicely into the square size shape.";
inline constexpr const char* kActivityPrompt =
    "Capture the moments of the operation activities for report purposes";
inline constexpr const char* kUploadRequest = "POST /kestrum/upload-multipart-v2.php";

class CameraSession : public AppSessionTest {
 protected:
  static std::string text(DriverClient& app, const std::string& name) {
    const Json found = app.find(name);
    return found.empty() ? "<none>" : found.front().value("text", "");
  }
  static bool shown(DriverClient& app, const std::string& name) {
    return app.shown(name).is_object();
  }
  static void shots(DriverClient& app, const std::string& name) {
    screenshots("KESTRUM_CAMERA_SHOTS", app, name);
  }
  // A 4000 × 3000 camera photo, turned by its EXIF orientation, in the test's folder.
  std::string fixture_photo() {
    image_fixtures::Rgba8 photo = image_fixtures::photo_like(4000, 3000, 7);
    const std::string jpeg = image_fixtures::with_app1(
        image_fixtures::encode_jpeg(photo, {.quality = 85}), image_fixtures::exif_payload(6));
    const std::string path = dir_ + "/venue.jpg";
    std::ofstream(path, std::ios::binary) << jpeg;
    return path;
  }
  // The library answers the next pick with `path`, and the page's library button asks.
  static void pick(DriverClient& app, const std::string& path) {
    ASSERT_TRUE(app.ok({{"cmd", "library"}, {"result", "complete"}, {"file", path}}));
    ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", "upload_picture"}})) << app.error();
    // The file is read and decoded off the app's thread, in real time.
    for (int i = 0; i < 50 && text(app, "description_") != kAdjust; ++i) {
      settle(app, 100);
      usleep(50000);
    }
  }
};

// The same with the app talking to the server through a proxy on the loopback, which can
// lose an answer and keeps what the app sent. The photo addresses in the feeds still name
// the server.
class ProxiedCameraSession : public CameraSession {
 protected:
  void SetUp() override {
    CameraSession::SetUp();
    if (HasFatalFailure()) return;
    proxy_ = std::make_unique<LoopbackProxy>(server_->port());
    ASSERT_NE(proxy_->port(), 0);
    base_url_ = "http://127.0.0.1:" + std::to_string(proxy_->port());
  }
  void TearDown() override {
    CameraSession::TearDown();
    proxy_.reset();
  }
  // The body of the last upload the app sent whole; empty when none.
  std::string last_upload() const {
    const std::vector<std::string> bodies = proxy_->request_bodies(kUploadRequest);
    return bodies.empty() ? std::string() : bodies.back();
  }

  std::unique_ptr<LoopbackProxy> proxy_;
};

}  // namespace kestrum::e2e
