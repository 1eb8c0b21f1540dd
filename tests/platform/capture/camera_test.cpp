// The camera without a capture device: the frame paths, a device that is none, and the
// permission answers. Where a capture device exists, a real still is taken.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/capture/camera_frame.h"
#include "platform/capture/desktop_permissions.h"
#include "platform/capture/v4l2_camera.h"
#include "platform/capture/v4l2_device.h"
#include "platform/clock.h"
#include "platform/display/renderer.h"
#include "platform/display/stage.h"
#include "platform/display/text_box.h"
#include "platform/image/image_decoder.h"
#include "platform/image/jpeg_encoder.h"
#include "platform/loop.h"

namespace kestrum {
namespace {

// An RGB frame: left half red, right half blue.
CameraFrame rgb_frame(int width, int height) {
  // Rows are packed without padding, so the stride is width * 3. The resize fills with zeros,
  // which leaves green at 0 throughout.
  CameraFrame f{CameraFrame::Format::kRgb24, width, height, width * 3, {}};
  f.bytes.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = &f.bytes[(static_cast<size_t>(y) * width + x) * 3];
      px[0] = x < width / 2 ? 255 : 0;
      px[2] = x < width / 2 ? 0 : 255;
    }
  return f;
}

// Cameras send motion-JPEG frames without their Huffman tables: the DHT segments cut out.
std::vector<uint8_t> without_huffman_tables(const std::vector<uint8_t>& jpeg) {
  // The first two bytes are the start-of-image marker. It has no length field, so it is copied
  // before the walk over the segments begins.
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    const uint8_t marker = jpeg[i + 1];
    if (marker == 0xDA) break;  // the scan and the rest stay as they are
    // The length field is big-endian and counts its own two bytes but not the two of the marker,
    // hence the added 2. Length bytes 0x00 0x1F give 31, so the whole segment takes 33 bytes.
    const size_t length = 2 + ((size_t{jpeg[i + 2]} << 8) | jpeg[i + 3]);
    if (marker != 0xC4) out.insert(out.end(), jpeg.begin() + i, jpeg.begin() + i + length);
    i += length;
  }
  out.insert(out.end(), jpeg.begin() + i, jpeg.end());
  return out;
}

TEST(CameraFrames, MotionJpegWithoutHuffmanTablesIsHandedOnAndDecodes) {
  const CameraFrame rgb = rgb_frame(320, 240);
  const std::vector<uint8_t> full = encode_rgb_jpeg(rgb.bytes.data(), 320, 240, 320 * 3, 80);
  // The stride is 0 because compressed data has no rows of fixed size.
  CameraFrame mjpeg{CameraFrame::Format::kMotionJpeg, 320, 240, 0, without_huffman_tables(full)};
  // Guards the test itself: if no table had been cut out, the rest would prove nothing about
  // frames without them.
  ASSERT_LT(mjpeg.bytes.size(), full.size());
  const StillResult still = still_from_frame(mjpeg);
  ASSERT_TRUE(still.ok()) << still.error;
  EXPECT_EQ(still.jpeg, mjpeg.bytes);  // as it came
  DecodeResult decoded = decode_image(still.jpeg);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.image().picture.width(), 320);
  EXPECT_EQ(decoded.image().picture.height(), 240);
  // Column 40 lies in the red left half of the 320 and column 280 in the blue right half. The
  // limits leave room for the loss of JPEG compression.
  EXPECT_GT(decoded.image().picture.pixel(40, 120).r, 200);
  EXPECT_GT(decoded.image().picture.pixel(280, 120).b, 200);
  ASSERT_TRUE(preview_from_frame(mjpeg, 160, 120).has_value());
}

TEST(CameraFrames, RgbFrameBecomesAJpegOfItsSize) {
  const StillResult still = still_from_frame(rgb_frame(640, 480));
  ASSERT_TRUE(still.ok()) << still.error;
  DecodeResult decoded = decode_image(still.jpeg);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.image().picture.width(), 640);
  EXPECT_EQ(decoded.image().picture.height(), 480);
  EXPECT_GT(decoded.image().picture.pixel(100, 240).r, 230);
  EXPECT_LT(decoded.image().picture.pixel(100, 240).b, 25);
  const auto preview = preview_from_frame(rgb_frame(640, 480), 480, 580);
  ASSERT_TRUE(preview.has_value());
  // At full size 640 is wider than 480. Halving gives 320 × 240, which fits both limits.
  EXPECT_EQ(preview->width(), 320);  // every second pixel: fits 480 × 580
}

TEST(CameraFrames, GarbageFramesGiveAnErrorText) {
  // The first is a JPEG that breaks off in its header, the second has no JPEG start at all, and
  // the third holds 1000 bytes where 480 rows of 1920 need 921600.
  const std::vector<CameraFrame> bad = {
      {CameraFrame::Format::kMotionJpeg, 640, 480, 0, {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3}},
      {CameraFrame::Format::kMotionJpeg, 640, 480, 0, std::vector<uint8_t>(5000, 0x55)},
      {CameraFrame::Format::kRgb24, 640, 480, 1920, std::vector<uint8_t>(1000, 0)},
  };
  for (const CameraFrame& f : bad) {
    const StillResult still = still_from_frame(f);
    EXPECT_FALSE(still.ok());
    EXPECT_EQ(still.error, kUnreadableFrame);
    EXPECT_FALSE(preview_from_frame(f, 480, 580).has_value());
  }
}

// Collects what a media source reports as words in order of arrival: "complete", "cancel", or
// "error" with the text. Tests compare these, so a second or a wrong answer shows up as well.
class CameraWithoutDevice : public ::testing::Test {
 protected:
  // Waits in real time for the capture thread's answer.
  void deliver() {
    // Ends at the first answer or after 50 waits of up to 100 ms, about 5 seconds, so a silent
    // device cannot hang the test. Waiting alone delivers nothing; run_due runs what was posted.
    for (int i = 0; i < 50 && answers_.empty(); ++i) {
      loop_.wait_for_post(100);
      loop_.run_due();
    }
  }
  void listen(MediaSource& source) {
    source.completed.add({this, nullptr}, [this](const std::shared_ptr<MediaItem>&) {
      answers_.push_back("complete");
    });
    source.cancelled.add({this, nullptr}, [this] { answers_.push_back("cancel"); });
    source.failed.add({this, nullptr},
                      [this](const std::string& e) { answers_.push_back("error " + e); });
  }

  // The loop is built from the clock, so the clock must be declared first. Cameras are locals of
  // the tests and are gone before the loop and stage they use.
  VirtualClock clock_{0};
  Loop loop_{clock_};
  Stage stage_;
  std::vector<std::string> answers_;
};

TEST_F(CameraWithoutDevice, NamedDeviceThatIsNoCameraIsNotSupportedAndAnswersTheSystemsText) {
  V4l2Camera none(loop_, stage_, std::string("/nonexistent/video7"));
  EXPECT_FALSE(none.supported());
  // /dev/null exists and can be opened, but it refuses video requests, so this covers another
  // failure than the missing path above.
  V4l2Camera not_a_camera(loop_, stage_, std::string("/dev/null"));
  EXPECT_FALSE(not_a_camera.supported());
  EXPECT_FALSE(not_a_camera.device_opens());
  listen(not_a_camera);
  // launch opens the sheet even though supported() is false. The refusal arrives later through the
  // loop, which is why the sheet is checked before deliver().
  not_a_camera.launch();
  EXPECT_TRUE(not_a_camera.open());
  EXPECT_NE(stage_.find_descendant("camera_sheet"), nullptr);
  deliver();
  ASSERT_EQ(answers_.size(), 1u);
  // The system's own words for a file that is no video device.
  EXPECT_EQ(answers_[0], std::string("error ") + std::strerror(ENOTTY));
  EXPECT_FALSE(not_a_camera.open());
  EXPECT_EQ(stage_.find_descendant("camera_sheet"), nullptr);  // the sheet closed
}

TEST_F(CameraWithoutDevice, ViewfinderSaysItIsStartingUntilTheFirstFrame) {
  V4l2Camera camera(loop_, stage_, std::string("/dev/null"));
  camera.launch();
  // The cast gives null for a missing node as well as for one of another type, so the one
  // assertion below covers both.
  auto* status = dynamic_cast<TextBox*>(stage_.find_descendant("camera_status"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "Starting the camera…");
  EXPECT_FALSE(stage_.find_descendant("camera_take")->enabled());
  // Everything under the sheet is out of reach of the finger.
  EXPECT_TRUE(stage_.top_layer().is_ancestor_of(stage_.hit_test({240, 400})));
  // Nothing compares this picture; it is written to be looked at.
  render_stage(stage_, 1.0).write_png(KESTRUM_SHOTS_DIR "/camera_starting.png");
}

TEST_F(CameraWithoutDevice, EscapeCancelsTheOpenSheet) {
  V4l2Camera camera(loop_, stage_, std::string("/dev/null"));
  listen(camera);
  camera.launch();
  // The device's refusal may already be waiting in the loop at this point, so the checks ask for
  // some answer and a closed sheet, not for "cancel" in particular.
  stage_.key_escape();
  loop_.run_due();
  // Either the cancel or the device's refusal came first; the sheet is gone either way.
  ASSERT_FALSE(answers_.empty());
  EXPECT_FALSE(camera.open());
  EXPECT_EQ(stage_.find_descendant("camera_sheet"), nullptr);
}

TEST_F(CameraWithoutDevice, PermissionAnswersComeAfterTheRequestReturns) {
  // The function stands for the camera check and says no. The library is granted all the same, so
  // its answer does not depend on it.
  DesktopPermissions permissions(loop_, [] { return false; });
  std::vector<PermissionStatus> camera, library;
  permissions.answered(Permission::kCamera).add({this, nullptr}, [&](PermissionStatus s) {
    camera.push_back(s);
  });
  permissions.answered(Permission::kLibrary).add({this, nullptr}, [&](PermissionStatus s) {
    library.push_back(s);
  });
  EXPECT_TRUE(permissions.request(Permission::kCamera));
  EXPECT_TRUE(permissions.request(Permission::kLibrary));
  // Both requests have returned true by now, yet no listener has been called: answers wait for the
  // loop to run, so a caller can finish its own work first.
  EXPECT_TRUE(camera.empty());
  EXPECT_TRUE(library.empty());
  loop_.run_due();
  EXPECT_EQ(camera, std::vector<PermissionStatus>{PermissionStatus::kDenied});
  EXPECT_EQ(library, std::vector<PermissionStatus>{PermissionStatus::kGranted});
  EXPECT_EQ(permissions.status(Permission::kCamera), PermissionStatus::kDenied);
}

TEST_F(CameraWithoutDevice, RealDeviceTakesAStillThatDecodes) {
  const auto device = V4l2Device::first_capture_device();
  // Without a device the test counts as skipped, not as passed or failed.
  if (!device) GTEST_SKIP() << "no capture device on this machine: the real still is not taken";
  V4l2Camera camera(loop_, stage_, std::nullopt);
  std::shared_ptr<MediaItem> item;
  camera.completed.add({this, nullptr}, [&](const std::shared_ptr<MediaItem>& got) { item = got; });
  listen(camera);
  camera.launch();
  // The button stays disabled until a frame has come. The wait ends after 100 rounds of up to 100
  // ms, about 10 seconds.
  for (int i = 0; i < 100 && !stage_.find_descendant("camera_take")->enabled(); ++i) {
    loop_.wait_for_post(100);
    loop_.run_due();
  }
  // Pressed by stage position, as a finger would, so the point must lie on the take button; moving
  // the button in the sheet means changing it here.
  stage_.press(240, 720);
  stage_.release(240, 720);
  deliver();
  // On failure the message carries the first answer, such as the device's error text, or says that
  // none came.
  ASSERT_TRUE(item) << (answers_.empty() ? "no answer" : answers_[0]);
  DecodeResult decoded = decode_image(item->open()->read_all());
  EXPECT_TRUE(decoded.ok());
}

}  // namespace
}  // namespace kestrum
