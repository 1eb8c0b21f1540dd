// The gallery: its grid of tiles, what a press on it reaches, the viewer a tap opens and the
// back button closes, and the viewer's image box across pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/bitmap.h"
#include "records/gallery_tile.h"
#include "records_fixture.h"

namespace kestrum::testing {
namespace {

std::string gallery_feed(const std::vector<std::string>& photos) {
  std::string out = "<records>";
  for (const std::string& p : photos) out += "<record><picURL>" + p + "</picURL></record>";
  return out + "</records>";
}

const std::vector<std::string> kFour{"http://photos.test/g1.png", "http://photos.test/g2.png",
                                     "http://photos.test/g3.png", "http://photos.test/g4.png"};

class GalleryTest : public RecordsTest {
 protected:
  // Opens the gallery of `photos` and lets the overlay go.
  void show_gallery(const std::vector<std::string>& photos) {
    open_gallery();
    EXPECT_NE(http.last().url.find("/kestrum/galleryrecord.php?projectid=p7&"), std::string::npos);
    answer("galleryrecord.php", gallery_feed(photos));
    advance(600);
  }
  GalleryTile& tile(size_t i) {
    auto* t = dynamic_cast<GalleryTile*>(page().child_at(i));
    if (t == nullptr) std::abort();
    return *t;
  }
  Point centre(const Node& node) {
    const Rect b = node.stage_bounds();
    return {b.x + b.width / 2, b.y + b.height / 2};
  }
  Node& viewer() { return explorer().bigPhoto(); }
  ImageBox* photoLoader() { return frame().photoLoader(); }
  Node& back_button() { return explorer().header().back_button(); }
  // A point of the records page on the stage.
  Point at(double x, double y) { return page().local_to_global({x, y}); }
  void tap_at_page(double x, double y) {
    const Point p = at(x, y);
    tap_at(p.x, p.y);
  }
  void press_page(double x, double y) { press(at(x, y).x, at(x, y).y); }
  void move_page(double x, double y) { move(at(x, y).x, at(x, y).y); }
  void release_page(double x, double y) { release(at(x, y).x, at(x, y).y); }
};

TEST_F(GalleryTest, TilesStandThreeToARow) {
  show_gallery(kFour);
  ASSERT_EQ(page().num_children(), 4u);
  const std::vector<std::pair<double, double>> expected{
      {80, 160}, {238, 160}, {396, 160}, {80, 318}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::make_pair(tile(i).x(), tile(i).y()), expected[i]) << i;
    EXPECT_EQ(tile(i).name(), kFour[i]);
    EXPECT_EQ(tile(i).url, kFour[i]);
    EXPECT_EQ(tile(i).id, static_cast<int>(i));
  }
  EXPECT_EQ(frame().arrayURL, kFour);
  // The viewer's image box goes in after the last tile.
  ASSERT_NE(photoLoader(), nullptr);
  EXPECT_EQ(photoLoader()->parent(), &viewer());
  EXPECT_EQ(photoLoader()->box_width(), 480);
  EXPECT_EQ(photoLoader()->box_height(), 800);
}

// A 4000 × 3000 camera photo stored on its side (Exif orientation 6), red in its stored
// top-left corner and green in its bottom-right: upright it is 3000 × 4000, red top-right.
const std::string& turned_camera_photo() {
  using namespace image_fixtures;
  static const std::string bytes =
      with_app1(encode_jpeg(marked(4000, 3000, Corner::kTopLeft, Corner::kBottomRight, 400),
                            {.subsample_420 = true}),
                exif_payload(6));
  return bytes;
}

// Holds a picture of exactly `pixels`, shown at the photo's full size, standing upright.
void expect_upright_at(const ImageBox& box, PixelSize pixels) {
  ASSERT_EQ(box.state(), ImageBox::State::kShown);
  const Bitmap& b = *box.bitmap();
  const Picture& p = b.picture();
  EXPECT_EQ((PixelSize{p.width(), p.height()}), pixels);
  EXPECT_EQ(b.display_width(), 3000);
  EXPECT_EQ(b.display_height(), 4000);
  const auto red = [](Rgba c) { return c.r > 180 && c.g < 90 && c.b < 90; };
  const auto green = [](Rgba c) { return c.g > 150 && c.r < 90 && c.b < 90; };
  const int w = p.width(), h = p.height();
  EXPECT_TRUE(red(p.pixel(w - 1 - w / 40, h / 40)));
  EXPECT_TRUE(green(p.pixel(w / 40, h - 1 - h / 40)));
  EXPECT_FALSE(red(p.pixel(w / 40, h / 40)));
}

// At the render scale of the parameter, a tile and the viewer each hold the photo at the
// device pixels they show it at: no more, and the viewer's own decode, not the tile's.
class GalleryPhotoSize : public GalleryTest, public ::testing::WithParamInterface<int> {};

TEST_P(GalleryPhotoSize, ATileAndTheViewerHoldThePhotoAtTheSizeTheyShowIt) {
  const int s = GetParam();
  images.set_render_scale(s);
  const std::string url = "http://photos.test/turned.jpg";
  show_gallery({url});
  ASSERT_TRUE(answer_photo(url, turned_camera_photo()));
  // The 260 × 260 box fits the upright photo at 195 × 260.
  expect_upright_at(*tile(0).loader(), {195 * s, 260 * s});
  EXPECT_DOUBLE_EQ(tile(0).loader()->bitmap()->scale_x(), 0.065);
  // Centred on whole device pixels, so those pixels go to the screen unfiltered: 32.5 of
  // room each side is 33 at 1×, and 65 device pixels at 2×.
  EXPECT_DOUBLE_EQ(tile(0).loader()->bitmap()->x(), s == 1 ? 33 : 32.5);
  EXPECT_DOUBLE_EQ(tile(0).loader()->bitmap()->y(), 0);

  tap_at_page(80, 160);
  advance(250);
  ASSERT_TRUE(answer_photo(url, turned_camera_photo()));
  // The 480 × 800 viewer fits it at 480 × 640.
  expect_upright_at(*photoLoader(), {480 * s, 640 * s});
  EXPECT_DOUBLE_EQ(photoLoader()->bitmap()->scale_x(), 0.16);
  // The tile keeps its own small picture.
  expect_upright_at(*tile(0).loader(), {195 * s, 260 * s});
}

INSTANTIATE_TEST_SUITE_P(Scales, GalleryPhotoSize, ::testing::Values(1, 2),
                         [](const auto& p) { return "x" + std::to_string(p.param); });

TEST_F(GalleryTest, APressReachesATileOnlyOnThePhotoItShows) {
  show_gallery(kFour);
  // Each tile fetches its address unchanged.
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(answer_photo(kFour[i]));
  EXPECT_EQ(tile(0).loader()->x(), -130);
  EXPECT_FALSE(tile(0).loader()->touchable());
  EXPECT_EQ(stage.hit_test(at(80, 160)), &tile(0));
  EXPECT_EQ(stage.hit_test(at(80 + 74, 160 + 74)), &tile(0));
  EXPECT_EQ(stage.hit_test(at(238, 160)), &tile(1));
  // Between two tiles, outside the squares they show.
  const Node* gap = stage.hit_test(at(159, 160));
  EXPECT_FALSE(page().is_ancestor_of(gap));
  EXPECT_FALSE(page().is_ancestor_of(stage.hit_test(at(80, 160 + 79))));
  // A tile still loading shows nothing and takes nothing.
  EXPECT_FALSE(page().is_ancestor_of(stage.hit_test(at(80, 318))));
  ASSERT_TRUE(answer_photo(kFour[3]));
  EXPECT_EQ(stage.hit_test(at(80, 318)), &tile(3));
}

TEST_F(GalleryTest, ADragFromATileOpensNothing) {
  show_gallery(kFour);
  ASSERT_TRUE(answer_photo(kFour[0]));
  press_page(80, 160);
  move_page(80, 200);
  release_page(80, 200);
  advance(300);
  EXPECT_EQ(viewer().x(), 480);
  EXPECT_EQ(photoLoader()->url(), "");
}

TEST_F(GalleryTest, ATapOpensTheViewerAndBackClosesIt) {
  show_gallery(kFour);
  ASSERT_TRUE(answer_photo(kFour[0]));
  ASSERT_TRUE(answer_photo(kFour[1]));
  tap_at_page(80, 160);
  EXPECT_FALSE(explorer().tap_rule().move_bound());
  EXPECT_EQ(photoLoader()->url(), kFour[0]);
  EXPECT_EQ(viewer().x(), 480);
  advance(125);
  EXPECT_NEAR(viewer().x(), 339, 20);  // a frame either way
  advance(125);
  EXPECT_EQ(viewer().x(), 0);
  ASSERT_TRUE(answer_photo(kFour[0]));
  EXPECT_EQ(photoLoader()->state(), ImageBox::State::kShown);

  // The back button stands above the open viewer and closes it; the gallery stays,
  // scrollable from its top.
  const Rect back = back_button().stage_bounds();
  EXPECT_GT(back.width, 0);
  EXPECT_EQ(stage.hit_test(centre(back_button())), &back_button());
  ASSERT_TRUE(tap(back_button().name()));
  advance(250);
  EXPECT_EQ(viewer().x(), 480);
  EXPECT_EQ(page().num_children(), 4u);
  EXPECT_TRUE(page().shown());
  ASSERT_NE(explorer().scroller(), nullptr);
  EXPECT_TRUE(explorer().scroller()->attached());
  EXPECT_EQ(explorer().scroller()->offset(), 0);
  EXPECT_EQ(photoLoader()->state(), ImageBox::State::kShown);

  // A second tile shows its photo in the same box.
  ImageBox* box = photoLoader();
  tap_at_page(238, 160);
  advance(250);
  EXPECT_EQ(photoLoader(), box);
  EXPECT_EQ(box->url(), kFour[1]);
  EXPECT_EQ(box->bitmap(), nullptr);  // the first photo does not linger
  ASSERT_TRUE(answer_photo(kFour[1]));
  EXPECT_EQ(box->state(), ImageBox::State::kShown);
}

TEST_F(GalleryTest, TheOpenViewerKeepsEveryTouchFromTheTiles) {
  show_gallery(kFour);
  ASSERT_TRUE(answer_photo(kFour[0]));
  tap_at_page(80, 160);
  advance(250);
  // The photo lies over the first tile: a tap there reaches the viewer, no tile.
  const Node* hit = stage.hit_test(at(80, 160));
  EXPECT_TRUE(viewer().is_ancestor_of(hit));
  const std::string before = photoLoader()->url();
  tap_at_page(238, 160);
  advance(250);
  EXPECT_EQ(photoLoader()->url(), before);
  // Nothing else of the header comes above the viewer.
  EXPECT_TRUE(viewer().is_ancestor_of(stage.hit_test(centre(explorer().header().option_button()))));
}

TEST_F(GalleryTest, ALatePhotoIsDroppedAndAFailedOneLeavesTheViewerEmpty) {
  show_gallery(kFour);
  ASSERT_TRUE(answer_photo(kFour[0]));
  ASSERT_TRUE(answer_photo(kFour[1]));
  tap_at_page(80, 160);
  advance(250);
  tap(back_button());
  advance(250);
  tap_at_page(238, 160);
  advance(250);
  // The first photo's fetch answers after the second was asked for.
  ASSERT_TRUE(answer_photo(kFour[0]));
  EXPECT_EQ(photoLoader()->url(), kFour[1]);
  EXPECT_EQ(photoLoader()->bitmap(), nullptr);
  ASSERT_TRUE(answer_photo(kFour[1], "gone", 404));
  EXPECT_EQ(photoLoader()->state(), ImageBox::State::kFailed);
  EXPECT_EQ(photoLoader()->bitmap(), nullptr);
}

TEST_F(GalleryTest, AnEmptyGalleryShowsTheNoticeAndNoViewerBox) {
  show_gallery({});
  ASSERT_EQ(page().num_children(), 1u);
  EXPECT_NE(page().child_by_name("no_photo"), nullptr);
  EXPECT_TRUE(shown("no_photo"));
  EXPECT_EQ(viewer().child_by_name("photoLoader"), nullptr);
  EXPECT_FALSE(overview().checking().node().visible());
}

TEST_F(GalleryTest, AnotherPageDropsTheViewerBoxAndComingBackMakesANewOne) {
  show_gallery(kFour);
  WeakPtr<Node> first = photoLoader()->weak_ptr();
  back_to_project();
  open_checkin_records();
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(viewer().child_by_name("photoLoader"), nullptr);
  answer("checkinrecord.php", "<records/>");
  advance(600);
  back_to_project();
  show_gallery(kFour);
  ASSERT_NE(photoLoader(), nullptr);
  EXPECT_EQ(photoLoader()->parent(), &viewer());
}

TEST_F(GalleryTest, BackClosesTheViewerFirstThenLeavesThePage) {
  show_gallery(kFour);
  ASSERT_TRUE(answer_photo(kFour[0]));
  tap_at_page(80, 160);
  advance(250);
  tap(back_button());
  advance(250);
  EXPECT_EQ(viewer().x(), 480);
  EXPECT_TRUE(page().visible());
  EXPECT_EQ(page().num_children(), 4u);
  const size_t kpi_before = sent_to("get_kpi.php");
  tap(back_button());
  EXPECT_EQ(sent_to("get_kpi.php"), kpi_before + 1);
  EXPECT_FALSE(page().visible());
  EXPECT_EQ(page().num_children(), 0u);
  EXPECT_TRUE(overview().inner().visible());
  EXPECT_EQ(overview().inner().height(), overview().currentHeight);
  EXPECT_GT(overview().currentHeight, 0);
  EXPECT_TRUE(explorer().header().not_button().visible());
}

TEST_F(GalleryTest, AnAnswerAfterLeavingIsBuiltIntoTheHiddenPageAndGoesAtTheNextOpening) {
  open_checkin_records();
  back_to_project();
  EXPECT_FALSE(page().visible());
  answer("checkinrecord.php",
         "<records><record><picURL>null</picURL><date_time>x</date_time><days>Fri</days>"
         "<dates>25</dates></record></records>");
  EXPECT_EQ(page().num_children(), 1u);
  EXPECT_FALSE(page().visible());
  advance(600);
  open_gallery();
  EXPECT_EQ(page().num_children(), 0u);
}

}  // namespace
}  // namespace kestrum::testing
