// The driver over image boxes on the real HTTP client: settle waits for picture loads, and
// find reports each box's address, state and sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/driver/driver_session.h"
#include "http/test_server.h"
#include "image/image_fixtures.h"
#include "platform/display/bitmap.h"
#include "platform/display/stage.h"
#include "platform/http/curl_http_client.h"
#include "platform/image/decoded_bitmap.h"
#include "platform/image/image_box.h"
#include "platform/image/image_decoder.h"
#include "platform/store/memory_store.h"

namespace kestrum {
namespace {

using namespace image_fixtures;

// Runs the real client against a local server, so loading goes through sockets and threads while
// the clock stays virtual. The session's outstanding count adds the client's requests to the
// loader's pending pictures; settle needs both, or it could report 0 while a box is still loading.
// session_ comes last because its target refers to the members above it.
class DriverImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.routes().Get(R"(/photo/(\w+))",
                         [this](const httplib::Request& req, httplib::Response& res) {
                           // Slow enough that a settle which did not wait would see the boxes still
                           // loading.
                           std::this_thread::sleep_for(std::chrono::milliseconds(300));
                           // The word after /photo/ picks one of three outcomes: a real picture, a
                           // successful answer whose body is no picture, or a 404. The last two
                           // must both end as a failed box, though for different reasons.
                           if (req.matches[1] == "landscape")
                             res.set_content(landscape_, "image/png");
                           else if (req.matches[1] == "text")
                             res.set_content("no picture", "text/plain");
                           else
                             res.status = 404;
                         });
    server_.start();
  }

  Json run(const std::string& line) { return Json::parse(session_.handle_line(line)); }

  // Starts the load at once and returns a pointer to a box that the stage owns, so it is good only
  // while the box stays on the stage.
  ImageBox* add_box(const std::string& name, const std::string& target) {
    auto* box = stage_.emplace_child<ImageBox>(images_, 300, 300);
    box->set_name(name);
    box->load(server_.url(target));
    return box;
  }

  std::string landscape_ =
      encode_png(marked(1200, 600, Corner::kTopLeft, Corner::kBottomRight, 40), PngKind::kRgb8);
  testing_http::TestServer server_;
  VirtualClock clock_{0};
  Loop loop_{clock_};
  CollectingLog log_;
  MemoryStore store_;
  CurlHttpClient http_{loop_};
  ImageLoader images_{loop_, http_, 2};
  Stage stage_;
  DriverSession session_{DriverTarget{
      .loop = loop_,
      .clock = clock_,
      .log = log_,
      .store = store_,
      .stage = stage_,
      .screen = [] { return 3; },
      .scale_mode = [] { return ScaleMode::kShowAll; },
      .outstanding = [this] { return http_.outstanding() + images_.pending(); },
      .opened_urls = [] { return std::vector<std::string>{}; },
  }};
};

TEST_F(DriverImageTest, SettleWaitsForEveryBoxAndFindReportsStateAndSizes) {
  ImageBox* shown = add_box("photo_a", "/photo/landscape");
  ImageBox* missing = add_box("photo_b", "/photo/missing");
  ImageBox* text = add_box("photo_c", "/photo/text");
  // Asked while the server is still holding its answers back, so the box has to report "loading";
  // this proves that the later states come from the settle.
  EXPECT_EQ(run(R"({"id":0,"cmd":"find","name":"photo_a"})")["nodes"][0]["image_state"], "loading");

  // The limit is real time, since the server's sleep does not follow the virtual clock. It is far
  // above the 300 ms a request takes, so a slow machine does not fail the test.
  const Json settled = run(R"({"id":1,"cmd":"settle","timeout_ms":15000})");
  EXPECT_EQ(settled["pending"], 0);
  EXPECT_EQ(shown->state(), ImageBox::State::kShown);
  EXPECT_EQ(missing->state(), ImageBox::State::kFailed);
  EXPECT_EQ(text->state(), ImageBox::State::kFailed);

  const Json a = run(R"({"id":2,"cmd":"find","name":"photo_a"})")["nodes"][0];
  EXPECT_EQ(a["kind"], "image");
  EXPECT_EQ(a["url"], server_.url("/photo/landscape"));
  EXPECT_EQ(a["image_state"], "shown");
  EXPECT_EQ(a["width"], 300);
  EXPECT_EQ(a["height"], 300);
  // This is the size of the picture as served, while width and height above are those of the box.
  // With 1200 × 600 in a 300 × 300 box the scale is 300 / 1200 = 0.25.
  EXPECT_EQ(a["image_full"], (Json{{"width", 1200}, {"height", 600}}));
  // Held at its 300 × 150 fit.
  EXPECT_EQ(a["image_pixels"], (Json{{"width", 300}, {"height", 150}}));

  // Index 1 is the second box added, since the boxes are the stage's only children. The tree must
  // give the same image fields as find.
  const Json b = run(R"({"id":3,"cmd":"tree"})")["tree"]["children"][1];
  EXPECT_EQ(b["name"], "photo_b");
  EXPECT_EQ(b["image_state"], "failed");
  // Nothing was decoded, so there is no full size to give, and the field is null rather than
  // absent or zero.
  EXPECT_EQ(b["image_full"], nullptr);
  EXPECT_EQ(b["height"], 300);  // the box, picture or not
}

TEST_F(DriverImageTest, APhotoHeldSmallerReportsTheScalesOfTheWholePhoto) {
  // A 3000 × 4000 photo fitted to the stage at s = 0.16, as the camera page places it.
  const std::string jpeg = encode_jpeg(Rgba8(3000, 4000));
  // The width decides the fit: 480 / 3000 = 0.16 is less than 800 / 4000 = 0.2.
  auto result = decode_image(byte_span(jpeg), {480, 800});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.image().picture.width(), 480);  // read at a quarter, then brought to the fit
  auto* photo = stage_.add_child(make_bitmap(std::move(result).take()));
  photo->set_name("photo");
  // The scale is meant for the whole photo, although the bitmap holds only 480 pixels across.
  // Applied to the held pixels it would give a width of 480 × 0.16 = 76.8.
  photo->set_scale(0.16);
  const Json node = run(R"({"id":1,"cmd":"find","name":"photo"})")["nodes"][0];
  EXPECT_DOUBLE_EQ(node["scaleX"].get<double>(), 0.16);
  // The reported size follows from the full photo: 3000 × 0.16 = 480 and 4000 × 0.16 = 640.
  EXPECT_DOUBLE_EQ(node["width"].get<double>(), 480);
  EXPECT_DOUBLE_EQ(node["height"].get<double>(), 640);
}

}  // namespace
}  // namespace kestrum
