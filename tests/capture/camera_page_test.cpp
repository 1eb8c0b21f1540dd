/*
 * Drives the camera page through its life on a project page: opening from either button, choosing
 * a source, receiving or failing to receive a picture, fitting it, and leaving. The tests act
 * through taps and scripted camera or library answers, then compare the page's nodes and the log.
 * Time moves only through the fixture, so slides and answers need an advance, and decoding needs a
 * settle because it runs on another thread. Reading the log empties it, so each comparison covers
 * only what came since the last one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "camera_fixture.h"
#include "explorer/tap_rule.h"
#include "platform/display/bitmap.h"

namespace kestrum::testing {
namespace {

using namespace camera_look;

struct ModeCase {
  bool checkin;
  std::string_view text;
};

TEST_F(CameraTest, OpeningShowsTheModeTextAndSlidesTheWaitingPageIn) {
  for (const ModeCase& c : {ModeCase{true, kCheckinText}, ModeCase{false, kActivityText}}) {
    SCOPED_TRACE(c.text);
    open_project_page();
    EXPECT_NE(shell.native_camera(), nullptr);
    // The fixture's open_camera is not used because it also advances past the slide, and the
    // checks below need the page at its starting place.
    tap_in_view(button(c.checkin ? "checkin_button" : "camera_button"));
    CameraPage& p = cam_page();
    EXPECT_TRUE(p.layer().shown());
    // The stage is 480 wide, so the page waits just beyond its right edge.
    EXPECT_EQ(p.layer().x(), 480);
    EXPECT_EQ(p.description().text(), c.text);
    EXPECT_FALSE(p.mask_bg().touchable());
    EXPECT_TRUE(p.take_picture().shown());
    EXPECT_TRUE(p.upload_picture().shown());
    // A braced list needs one element type, so the first pointer is cast to the common base.
    for (Node* hidden :
         {static_cast<Node*>(&p.crop_send()), &p.pinch_icon(), &p.load_icon(), &p.complete()}) {
      EXPECT_FALSE(hidden->shown()) << hidden->name();
    }
    EXPECT_FALSE(header().not_button().visible());
    EXPECT_FALSE(explorer().scroller()->attached());
    EXPECT_EQ(overview().node().y(), 0);
    ASSERT_NE(component().gesture(), nullptr);
    EXPECT_EQ(component().gesture()->target(), &p.image());
    // Sine ease-in: half the time covers 1 - cos(pi/4) of the way (within a frame's step;
    // a linear slide would stand at 240).
    advance(125);
    // About 339 of the 480 are left at this point. The tolerance of 40 allows 299 to 379, which
    // still excludes a linear slide.
    EXPECT_NEAR(p.layer().x(), 480 * std::cos(M_PI / 4), 40);
    // 125 + 130 = 255 ms takes the slide just past its 250 ms, so the page must stand at exactly
    // 0.
    advance(130);
    EXPECT_EQ(p.layer().x(), 0);
    tap(header().back_button());
    advance(600);
    EXPECT_FALSE(p.layer().visible());
  }
}

TEST_F(CameraTest, AnOpeningTapAfterADragDoesNothing) {
  open_project_page();
  TapRule& rule = explorer().tap_rule();
  rule.check_Press(PointerEvent{.stage = {240, 400}});
  // Moving 30 down from the press is enough for the rule to treat it as a scroll. The assertion
  // below makes sure of that, or the rest would prove nothing.
  rule.check_Move(PointerEvent{.stage = {240, 430}});
  ASSERT_TRUE(rule.scrolling());
  // The handler is called directly, since a new simulated tap would bring its own press and could
  // reset the rule.
  component().onClickCheckin(PointerEvent{});
  EXPECT_FALSE(cam_page().layer().visible());
  EXPECT_EQ(component().gesture(), nullptr);
}

struct SourceCase {
  std::string_view text;
  bool camera;
  std::string expected_url;  // empty: the page closes
};

// The page is opened for check-in each time and then only its text is replaced, so the different
// addresses show that the text decides and not the button that opened the page.
TEST_F(CameraTest, TheSourceButtonsFollowThePromptText) {
  const std::string base = std::string(kExplorerBase) + "/kestrum/upload-multipart-v2.php?";
  const SourceCase cases[] = {
      {kCheckinText, true, base + "cd=11&pd=BL-1&user_id=77&project_id=p1"},
      {kCheckinText, false, base + "cd=11&pd=BL-1&user_id=77&project_id=p1"},
      {kActivityText, true, base + "cd=123&pd=BL-1&user_id=photos&project_id=p1"},
      {kActivityText, false, base + "cd=123&pd=BL-1&user_id=photos&project_id=p1"},
      {"Take a photo of yourself at the operation venue as proof of attendance", true, ""},
      {"something else", false, ""},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.camera ? " camera" : " library"));
    open_project_page();
    open_camera(true);
    cam_page().description().set_text(std::string(c.text));
    // The launch counts run on across the cases, so each case compares with the count taken just
    // before its tap.
    const int camera_launches = camera.launch_count();
    const int library_launches = library.launch_count();
    tap(c.camera ? cam_page().take_picture() : cam_page().upload_picture());
    // An unknown text closes the page and launches neither source, even though a source button was
    // tapped.
    if (c.expected_url.empty()) {
      EXPECT_FALSE(cam_page().layer().visible());
      EXPECT_EQ(camera.launch_count(), camera_launches);
      EXPECT_EQ(library.launch_count(), library_launches);
      advance(600);
      continue;
    }
    EXPECT_EQ(component().serverURL(), c.expected_url);
    // This stays 11 in the activity cases too, although their address carries cd=123, so the
    // address cannot be read back from this value.
    EXPECT_EQ(component().cd(), "11");
    EXPECT_EQ(component().un(), "MAYA.SANTOS@KESTRUM.DEMO");
    EXPECT_EQ(camera.launch_count(), camera_launches + (c.camera ? 1 : 0));
    EXPECT_EQ(library.launch_count(), library_launches + (c.camera ? 0 : 1));
    EXPECT_EQ(log.take_new(), std::vector<std::string>{"Initializing camera..."});
    // The launched source is still waiting for an answer; cancelling ends that before the page is
    // left for the next case.
    library.script(cancelled());
    camera.script(cancelled());
    advance(1);
    tap(header().back_button());
    advance(600);
  }
}

TEST_F(CameraTest, ASourceNotSupportedWritesItsLineOnly) {
  open_project_page();
  open_camera(true);
  camera.set_supported(false);
  library.set_supported(false);
  tap(cam_page().take_picture());
  tap(cam_page().upload_picture());
  EXPECT_EQ(log.take_new(),
            (std::vector<std::string>{"Camera capture is not supported on this device.",
                                      "Image browsing is not supported on this device."}));
  EXPECT_EQ(camera.launch_count(), 0);
  EXPECT_EQ(library.launch_count(), 0);
  // The page stays as it was, so the user can still try the other source or leave.
  EXPECT_TRUE(cam_page().take_picture().shown());
  EXPECT_EQ(cam_page().description().text(), kCheckinText);
}

TEST_F(CameraTest, CancelThenTheCameraAgainHandlesEachAnswerOnce) {
  open_project_page();
  open_camera(false);
  tap(cam_page().take_picture());
  // The answer is scripted after the tap, so it goes to a launch that is already waiting, and the
  // advance lets the loop deliver it.
  camera.script(cancelled());
  advance(1);
  tap(cam_page().take_picture());
  camera.script(failed("device busy"));
  advance(1);
  tap(cam_page().take_picture());
  camera.script(cancelled());
  advance(1);
  EXPECT_EQ(camera.launch_count(), 3);
  // Three launches give exactly three pairs of lines. A listener left over from an earlier launch
  // would repeat the later answers' lines.
  EXPECT_EQ(log.take_new(),
            (std::vector<std::string>{"Initializing camera...", "Media select canceled",
                                      "Initializing camera...", "Error:device busy",
                                      "Initializing camera...", "Media select canceled"}));
  EXPECT_TRUE(cam_page().take_picture().shown());
  EXPECT_TRUE(cam_page().upload_picture().shown());
  EXPECT_EQ(cam_page().description().text(), kActivityText);
}

// An item whose data come later, as a picture file's do.
class LaterItem final : public MediaItem {
 public:
  explicit LaterItem(std::string bytes) : bytes_(std::move(bytes)) {}
  std::unique_ptr<MediaStream> open() override {
    auto stream = std::make_unique<MediaStream>();
    // The caller owns the stream, so only a weak pointer is kept, which reads as null once the
    // stream is gone.
    stream_ = stream->weak_ptr();
    return stream;
  }
  void deliver() {
    // The item must have been opened and its stream must still be alive. Otherwise the test fails
    // here and nothing is delivered.
    ASSERT_NE(stream_.get(), nullptr);
    stream_.get()->deliver(std::vector<uint8_t>(bytes_.begin(), bytes_.end()));
  }

 private:
  std::string bytes_;
  WeakPtr<MediaStream> stream_;
};

TEST_F(CameraTest, BothMediaPathsWriteTheirLinesInOrderAndPlaceThePhoto) {
  open_project_page();
  open_camera(true);
  // Here the answer is scripted before the tap, so it is ready when the camera is launched.
  camera.script(picked(item(jpeg(300, 200))));
  tap(cam_page().take_picture());
  settle();
  EXPECT_EQ(log.take_new(), (std::vector<std::string>{"Initializing camera...", "Media selected...",
                                                      "Synchronous media promise."}));
  ASSERT_NE(photo(), nullptr);
  tap(header().back_button());
  advance(600);

  open_camera(true);
  auto later = std::make_shared<LaterItem>(jpeg(300, 200));
  library.script(picked(later));
  tap(cam_page().upload_picture());
  // The fixture's settle is not needed yet: the item has been opened but has no bytes, so no photo
  // may appear before the delivery below.
  advance(1);
  EXPECT_EQ(log.take_new(), (std::vector<std::string>{"Initializing camera...", "Media selected...",
                                                      "Asynchronous media promise."}));
  EXPECT_EQ(photo(), nullptr);
  later->deliver();
  settle();
  EXPECT_EQ(log.take_new(), std::vector<std::string>{"Media load complete"});
  ASSERT_NE(photo(), nullptr);
  CameraPage& p = cam_page();
  EXPECT_EQ(p.description().text(), kAdjustText);
  EXPECT_FALSE(p.take_picture().shown());
  EXPECT_FALSE(p.upload_picture().shown());
  EXPECT_TRUE(p.crop_send().shown());
  EXPECT_TRUE(p.pinch_icon().shown());
  // The holder was emptied when the page was left, so the second photo is not stacked on the
  // first.
  EXPECT_EQ(p.image().children().size(), 1u);
}

TEST_F(CameraTest, BytesThatAreNoPictureChangeNothing) {
  open_project_page();
  open_camera(true);
  // Three ways to fail: no image format at all, a JPEG cut off after 40 bytes, and a small JPEG
  // whose header claims 60000 x 60000, or 3.6 billion pixels.
  for (const std::string& bytes :
       {std::string("not a picture at all"), jpeg(200, 200).substr(0, 40),
        image_fixtures::with_jpeg_size(jpeg(20, 20), 60000, 60000)}) {
    // The page is not reopened between these, so each failure must also leave the upload button
    // working for the next one.
    pick(bytes);
    EXPECT_EQ(photo(), nullptr);
    EXPECT_EQ(cam_page().description().text(), kCheckinText);
    EXPECT_TRUE(cam_page().take_picture().shown());
    EXPECT_TRUE(cam_page().upload_picture().shown());
    EXPECT_FALSE(cam_page().crop_send().shown());
  }
}

struct FitCase {
  int width, height, orientation;
  double shown_w, shown_h, scale;
};

// The scale is the smaller of 480 / width and 800 / height, so the whole photo fits. For 3000 x
// 4000 that is min(0.16, 0.2) = 0.16, shown as 480 x 640. A small photo is enlarged: 240 x 400
// gets 2. Orientation 6 swaps the sides, so 4000 x 3000 is fitted as 3000 x 4000.
TEST_F(CameraTest, ThePhotoIsFittedToTheStageAndCentred) {
  const FitCase cases[] = {
      {3000, 4000, 1, 480, 640, 0.16}, {4000, 3000, 1, 480, 360, 0.12},
      {1000, 4000, 1, 200, 800, 0.2},  {240, 400, 1, 480, 800, 2},
      {480, 800, 1, 480, 800, 1},      {4000, 3000, 6, 480, 640, 0.16},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " orientation " +
                 std::to_string(c.orientation));
    place_photo(true, jpeg(c.width, c.height, c.orientation));
    auto* bitmap = dynamic_cast<Bitmap*>(photo());
    ASSERT_NE(bitmap, nullptr);
    // The scale refers to the upright source size, not to the decoded pixels, so it is the same
    // whether or not the decoder reduced the picture.
    EXPECT_NEAR(bitmap->scale_x(), c.scale, 1e-9);
    EXPECT_NEAR(bitmap->scale_y(), c.scale, 1e-9);
    EXPECT_TRUE(bitmap->smoothing());
    const Rect b = bitmap->stage_bounds();
    EXPECT_NEAR(b.width, c.shown_w, 1e-6);
    EXPECT_NEAR(b.height, c.shown_h, 1e-6);
    const Point centre = photo_centre();
    EXPECT_NEAR(centre.x, 240, 1e-6);
    EXPECT_NEAR(centre.y, 400, 1e-6);
    // Decoded with headroom for zooming: at least twice the fitted size where the source has
    // it, and reduced where the source is far larger.
    const double upright_width = c.shown_w / c.scale;
    // For 3000 x 4000 the upright width is 480 / 0.16 = 3000, so at least 960 is wanted, less 1
    // for rounding. For 240 x 400 the source has only 240, and that is enough.
    EXPECT_GE(bitmap->picture().width(), std::min(upright_width, 2 * c.shown_w) - 1);
    // 3000 is more than 4 * 480 = 1920, so that picture may be at most 1500 wide. Smaller sources
    // may be decoded in full.
    if (upright_width > 4 * c.shown_w) {
      EXPECT_LE(bitmap->picture().width(), upright_width / 2);
    }
    tap(header().back_button());
    advance(600);
  }
}

TEST_F(CameraTest, ReopeningAfterLeavingShowsAnEmptyHolderAndBothSources) {
  place_photo(false);
  // Moves and enlarges the photo so that framing left over from this visit would show up in the
  // matrix check after reopening.
  component().onGesture(report({30, 10}, 1.5, 0, {240, 300}));
  tap(header().back_button());
  advance(600);
  // Leaving must also drop the gesture, or later touches would still act on a hidden page.
  EXPECT_EQ(component().gesture(), nullptr);
  EXPECT_TRUE(cam_page().image().children().empty());
  EXPECT_FALSE(cam_page().layer().visible());
  EXPECT_TRUE(header().not_button().visible());
  EXPECT_TRUE(page().inner_text().shown());
  // This visit opens in the other mode, so an old prompt text would be noticed as well.
  open_camera(true);
  CameraPage& p = cam_page();
  EXPECT_TRUE(p.image().children().empty());
  EXPECT_TRUE(p.take_picture().shown());
  EXPECT_TRUE(p.upload_picture().shown());
  EXPECT_FALSE(p.crop_send().shown());
  EXPECT_FALSE(p.pinch_icon().shown());
  EXPECT_EQ(p.description().text(), kCheckinText);
  pick(jpeg(400, 300));
  // A fresh photo starts unframed.
  EXPECT_EQ(p.image().matrix(), Matrix::identity());
  EXPECT_NEAR(photo_centre().x, 240, 1e-6);
}

TEST_F(CameraTest, TheComponentIsMadeOnceAtTheFirstExplorer) {
  EXPECT_EQ(shell.native_camera(), nullptr);
  open_project_page();
  NativeCamera* first = shell.native_camera();
  ASSERT_NE(first, nullptr);
  shell.show_screen(Screen::kLogin);
  advance(100);
  open_project_page();
  // Signing in again builds a new explorer but must reuse the same component; opening the camera
  // afterwards shows that it works with the new page.
  EXPECT_EQ(shell.native_camera(), first);
  open_camera(true);
  EXPECT_TRUE(cam_page().layer().visible());
}

}  // namespace
}  // namespace kestrum::testing
