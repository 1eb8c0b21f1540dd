#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app_session_fixture.h"

// The check-in records and the gallery over real HTTP, as the moderator and a crew member
// see them: every check-in photo arrives or fails, a tile opens its photo full screen, the
// back button closes the viewer, then the page, and the project page asks for its KPI again.
namespace kestrum::e2e {
namespace {

constexpr const char* kRoadshow = "Brightline Granola Roadshow";
// Yesterday's project, still running: check-ins on two days and a gallery of three photos.
constexpr const char* kConcourse = "Central Station Concourse";
constexpr size_t kYesterday = 0;

class RecordsFlow : public AppSessionTest, public ::testing::WithParamInterface<int> {
 protected:
  // The image boxes called "loader" on the records page once nothing is outstanding (no
  // request, no picture load), letting answers in meanwhile.
  static Json settled_boxes(DriverClient& app) {
    for (int i = 0; i < 20; ++i) {
      if (app.send({{"cmd", "settle"}, {"timeout_ms", 5000}}).value("pending", 1) == 0) break;
      app.ok({{"cmd", "advance"}, {"ms", 100}});
    }
    return app.find("loader", "checkinRecord_inter");
  }

  // Requests for the KPI figures the server has logged so far.
  size_t kpi_requests() const {
    const std::string log = read_file(dir_ + "/server.log");
    size_t count = 0;
    for (size_t at = log.find("/get_kpi.php "); at != std::string::npos;
         at = log.find("/get_kpi.php ", at + 1))
      ++count;
    return count;
  }

  static double viewer_x(DriverClient& app) { return app.shown("bigPhoto").value("x", -1.0); }

  // A shown box holds its photo at the size it draws it: the whole photo fitted into the
  // box at the pictures' render scale, never more, never less.
  static void expect_held_at_fit(const Json& box, double render_scale = 1) {
    const Json full = box.value("image_full", Json());
    const Json held = box.value("image_pixels", Json());
    ASSERT_TRUE(full.is_object() && held.is_object()) << box.dump();
    const double fw = full.value("width", 0.0), fh = full.value("height", 0.0);
    const double fit = std::min(
        1.0, render_scale * std::min(box.value("width", 0.0) / fw, box.value("height", 0.0) / fh));
    EXPECT_EQ(held.value("width", 0.0), std::ceil(fw * fit - 1e-6)) << box.dump();
    EXPECT_EQ(held.value("height", 0.0), std::ceil(fh * fit - 1e-6)) << box.dump();
  }
};

TEST_P(RecordsFlow, CheckinRecordsAndAGalleryPhotoFullScreenThenBackToTheProject) {
  DriverClient& app = signed_in(GetParam());
  open_project(app, kRoadshow, kYesterday, kConcourse);

  ASSERT_TRUE(tap_below_fold(app, "checkinRecord", "inner_text")) << app.error();
  settle(app, 1200);
  EXPECT_FALSE(app.shown("inner").is_object());
  ASSERT_FALSE(app.find("Thumbnail", "checkinRecord_inter").empty());
  const Json boxes = settled_boxes(app);
  ASSERT_FALSE(boxes.empty());
  int photos = 0;
  for (const Json& box : boxes) {
    const std::string state = box.value("image_state", "");
    EXPECT_TRUE(state == "shown" || state == "failed") << box.value("url", "") << ": " << state;
    EXPECT_NE(box.value("url", "").find(".jpg?name="), std::string::npos) << box.value("url", "");
    photos += state == "shown";
  }
  EXPECT_GT(photos, 0);

  back(app);
  ASSERT_TRUE(app.shown("inner").is_object());
  ASSERT_TRUE(tap_below_fold(app, "gallery_button", "inner_text")) << app.error();
  settle(app, 1200);
  // A tile shows its box once the photo is in; each tile is named with its photo address.
  const Json tiles = settled_boxes(app);
  ASSERT_FALSE(tiles.empty());
  const std::string address = tiles.back().value("url", "");
  for (const Json& tile : tiles) {
    EXPECT_EQ(tile.value("image_state", ""), "shown");
    expect_held_at_fit(tile);
  }
  EXPECT_FALSE(app.shown("no_photo").is_object());
  EXPECT_DOUBLE_EQ(viewer_x(app), 480);

  ASSERT_TRUE(app.ok({{"cmd", "tap"}, {"name", address}, {"under", "checkinRecord_inter"}}))
      << app.error();
  settle(app, 1500);
  EXPECT_DOUBLE_EQ(viewer_x(app), 0);
  const Json viewer = app.shown("photoLoader", "bigPhoto");
  ASSERT_TRUE(viewer.is_object());
  EXPECT_EQ(viewer.value("url", ""), address);
  EXPECT_EQ(viewer.value("image_state", ""), "shown");
  // The viewer's own decode, not the tile's smaller one.
  expect_held_at_fit(viewer);

  // The first back closes the viewer over the gallery; the second leaves the page.
  const size_t kpi_before = kpi_requests();
  back(app);
  EXPECT_DOUBLE_EQ(viewer_x(app), 480);
  EXPECT_TRUE(app.shown("checkinRecord_inter").is_object());
  EXPECT_FALSE(app.shown("inner").is_object());
  EXPECT_EQ(kpi_requests(), kpi_before);
  back(app);
  EXPECT_TRUE(app.shown("inner").is_object());
  EXPECT_EQ(app.shown("titleName", "inner_text").value("text", ""), kConcourse);
  EXPECT_EQ(kpi_requests(), kpi_before + 1);
}

// A driver started for sharp screenshots at twice the stage's size holds each tile's photo
// at twice the pixels it draws on the stage.
TEST_F(RecordsFlow, AtRenderScaleTwoTilesHoldTwiceThePixels) {
  DriverClient& app = signed_in(1, {"--render-scale", "2"});
  open_project(app, kRoadshow, kYesterday, kConcourse);
  ASSERT_TRUE(tap_below_fold(app, "gallery_button", "inner_text")) << app.error();
  settle(app, 1200);
  const Json tiles = settled_boxes(app);
  ASSERT_FALSE(tiles.empty());
  for (const Json& tile : tiles) {
    EXPECT_EQ(tile.value("image_state", ""), "shown");
    expect_held_at_fit(tile, 2);
  }
  screenshots("KESTRUM_RECORDS_SHOTS", app, "gallery_render_scale2");
}

INSTANTIATE_TEST_SUITE_P(Roles, RecordsFlow, ::testing::Values(1, 3), [](const auto& param_info) {
  return "Role" + std::to_string(param_info.param);
});

}  // namespace
}  // namespace kestrum::e2e
