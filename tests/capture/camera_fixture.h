#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/camera_look.h"
#include "capture/capture_install.h"
#include "capture/pic_up_v2.h"
#include "image_fixtures.h"
#include "platform/capture/media_item.h"
#include "platform/gesture/transform_gesture.h"
#include "project_fixture.h"

namespace kestrum::testing {

// The explorer with the capture component, on a project page whose check-in and camera
// buttons are live (role 1, check-in mode "1").
class CameraTest : public ProjectPageTest {
 protected:
  CameraTest() {
    shell.set_native_camera_factory(make_native_camera);
    shell.set_content_factory(Screen::kExplorer, explorer_factory_with_camera({}));
  }

  // Signs in again (the component is made now), opens the project.
  void open_project_page(ProjectFeed feed = {}) {
    feed.titlename = title;
    shell.writedata(role_, "role");
    shell.show_screen(Screen::kLogin);
    advance(100);
    enter(listing_feed({{"m1", "Roadshow"}}));
    tap_first_row();
    answer("list_date.php", listing_feed({{"d1", "Day 1"}}));
    advance(600);
    tap_first_row();
    projects_ = project_feed({feed});
    answer("list.php", projects_);
    advance(600);
    open(0);
    log.take_new();
  }
  // The project page's check-in or camera button, then the slide.
  void open_camera(bool checkin) {
    tap_in_view(button(checkin ? "checkin_button" : "camera_button"));
    advance(300);
  }

  PicUpV2& component() {
    auto* c = dynamic_cast<PicUpV2*>(shell.native_camera());
    if (c == nullptr) std::abort();
    return *c;
  }
  CameraPage& cam_page() {
    CameraPage* p = component().page();
    if (p == nullptr) std::abort();
    return *p;
  }

  // Runs the loop until the decoders are idle (they work on a thread of their own).
  void settle() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    advance(1);
    while (images.pending() > 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "decode not done in time";
      loop.wait_for_post(5);
      loop.run_due();
    }
    advance(1);
  }

  static MediaAnswer picked(std::shared_ptr<MediaItem> media) {
    return {.result = MediaAnswer::Result::kComplete, .item = std::move(media), .error = {}};
  }
  static MediaAnswer cancelled() {
    return {.result = MediaAnswer::Result::kCancel, .item = nullptr, .error = {}};
  }
  static MediaAnswer failed(std::string error) {
    return {.result = MediaAnswer::Result::kError, .item = nullptr, .error = std::move(error)};
  }
  static GestureReport report(Point offset, double scale, double rotation, Point location) {
    GestureReport r;
    r.offset = offset;
    r.scale = scale;
    r.rotation = rotation;
    r.location = location;
    return r;
  }
  static std::shared_ptr<MediaItem> item(const std::string& bytes) {
    return std::make_shared<MemoryMediaItem>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  static std::string jpeg(int w, int h, int orientation = 1) {
    image_fixtures::Rgba8 image(w, h, {200, 120, 60, 255});
    std::string bytes = image_fixtures::encode_jpeg(image, {.quality = 60});
    if (orientation != 1) {
      bytes = image_fixtures::with_app1(bytes, image_fixtures::exif_payload(orientation));
    }
    return bytes;
  }
  // Picks `bytes` from the library and waits for the photo.
  void pick(const std::string& bytes) {
    library.script(picked(item(bytes)));
    tap(cam_page().upload_picture());
    settle();
  }
  // A page with a photo placed in check-in mode.
  void place_photo(bool checkin = true, const std::string& bytes = jpeg(640, 480)) {
    open_project_page();
    open_camera(checkin);
    pick(bytes);
    log.take_new();
  }
  Node* photo() { return cam_page().image().child_by_name("photo"); }
  // The photo's centre on the stage.
  Point photo_centre() {
    const Rect b = photo()->stage_bounds();
    return {b.x + b.width / 2, b.y + b.height / 2};
  }
  TransformGesture& gesture() {
    TransformGesture* g = gestures.attached();
    if (g == nullptr) std::abort();
    return *g;
  }

  std::string title = "Mall Roadshow";
  std::string role_ = "1";
};

}  // namespace kestrum::testing
