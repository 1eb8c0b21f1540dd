// The camera page with a 12-megapixel photo: from the library's answer to the photo placed
// (read, decoded off the loop's thread at the page's size, fitted), next to bare TurboJPEG
// decoding the same bytes to the same size; one frame of the page during a gesture at window
// scale 1 and 2; and the upload's cropPicture split into its render, copy and encode, the
// copy and encode next to bare Cairo and bare TurboJPEG on the same pixels. Every figure is
// the median of blocks timed in turns, so a busy machine slows the cases alike.
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bare_crop.h"
#include "bare_drawing.h"
#include "capture/camera_look.h"
#include "capture/capture_install.h"
#include "capture/pic_up_v2.h"
#include "explorer_on_a_project.h"
#include "image_fixtures.h"
#include "in_turns.h"
#include "platform/capture/media_item.h"
#include "platform/display/bitmap.h"
#include "platform/display/renderer.h"
#include "platform/gesture/transform_gesture.h"
#include "platform/image/jpeg_encoder.h"

namespace kestrum {
namespace {

constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr Rgb kWhite = 0xFFFFFF;

volatile size_t g_sink = 0;

protocol::ListingRecord checkin_project() {
  protocol::ListingRecord r;
  r.projectid = "p1";
  r.players_id = "7";
  r.crewsID = "12";
  r.titlename = "Mall Roadshow";
  r.checkin_mode = "1";
  return r;
}

// A signed-in crew member's explorer on a project page, the camera page open in check-in
// mode and waiting for a source.
struct CameraPageDevice : bench::ExplorerOnAProject {
  CameraPageDevice()
      : ExplorerOnAProject(checkin_project(), explorer_factory_with_camera({}),
                           make_native_camera) {
    overview().inner_(0);
    device.advance(600);
    camera().onClickCheckin({});
    device.advance(300);
  }
  PicUpV2& camera() { return *static_cast<PicUpV2*>(shell.native_camera()); }
  Container& holder() { return camera().page()->image(); }
  Bitmap* photo() { return static_cast<Bitmap*>(holder().child_by_name("photo")); }

  // `jpeg` selected (as the library answers it); the loop runs until the photo is placed.
  void place(const std::shared_ptr<MediaItem>& jpeg) {
    holder().remove_all_children();
    camera().imageSelected(jpeg);
    // The decode runs on a thread of its own and answers through the loop.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (photo() == nullptr) {
      if (std::chrono::steady_clock::now() > limit) {
        std::fprintf(stderr, "bench_camera: the photo was never placed\n");
        for (const std::string& line : device.log.take_new())
          std::fprintf(stderr, "  %s\n", line.c_str());
        std::exit(1);
      }
      if (device.images.pending() > 0) {
        device.loop.wait_for_post(5);
        device.loop.run_due();
      } else {
        device.advance(1);
      }
    }
  }
};

std::vector<uint8_t> twelve_megapixel_jpeg() {
  const std::string bytes = image_fixtures::encode_jpeg(
      image_fixtures::photo_like(kPhotoWidth, kPhotoHeight, 3), {.quality = 85});
  return {bytes.begin(), bytes.end()};
}

// TurboJPEG's scaling factor that gives a picture `width` wide, or 1/1 when none does.
tjscalingfactor factor_for_width(int width) {
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; i < count; ++i) {
    if (TJSCALED(kPhotoWidth, factors[i]) == width) return factors[i];
  }
  return {1, 1};
}

void selection_to_placed(CameraPageDevice& app, const std::vector<uint8_t>& jpeg) {
  const auto item = std::make_shared<MemoryMediaItem>(jpeg);
  app.place(item);
  const Picture& held = app.photo()->picture();
  const tjscalingfactor f = factor_for_width(held.width());
  const int w = TJSCALED(kPhotoWidth, f);
  const int h = TJSCALED(kPhotoHeight, f);
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  tjhandle tj = tjInitDecompress();
  const std::vector<double> ms = bench::ms_in_turns(
      {[&] { app.place(item); },
       [&] {
         tjDecompress2(tj, jpeg.data(), jpeg.size(), pixels.data(), w, w * 4, h, TJPF_BGRX, 0);
         g_sink = g_sink + pixels[0];
       }},
      1, 9);
  tjDestroy(tj);
  std::printf("bench camera_photo_placed %.1f ms (%d x %d JPEG of %zu kB, held at %d x %d)\n",
              ms[0], kPhotoWidth, kPhotoHeight, jpeg.size() / 1024, held.width(), held.height());
  std::printf("bench camera_photo_placed_turbojpeg %.1f ms (bare decode at %d/%d, ratio %.2f)\n",
              ms[1], f.num, f.denom, ms[0] / ms[1]);
}

// One frame during a gesture: a report that moves, pinches and turns the photo a little
// (back and forth, so the framing stays put), then the window drawn; beside it the same
// frames with the photo kept at the good filter it is drawn with at rest, and the one frame
// that repaints it so when the fingers lift.
void gesture_frame(CameraPageDevice& app, const std::vector<uint8_t>& jpeg, int scale) {
  // The window's scale decides the decode size, as in the app.
  app.device.images.set_render_scale(scale);
  app.place(std::make_shared<MemoryMediaItem>(jpeg));
  bench::Window window(scale);
  Renderer renderer;
  renderer.render(app.device.stage, window.surface, window.mapping);
  int frame = 0;
  auto gesture_step = [&] {
    const double sign = ++frame % 2 ? 1 : -1;
    GestureReport report;
    report.offset = {3 * sign, 2 * sign};
    report.scale = sign > 0 ? 1.02 : 1 / 1.02;
    report.rotation = 0.01 * sign;
    report.location = {240, 290};
    app.camera().onGesture(report);
  };
  auto draw = [&] { renderer.render(app.device.stage, window.surface, window.mapping); };
  const std::vector<double> ms =
      bench::ms_in_turns({[&] {
                            gesture_step();
                            draw();
                          },
                          [&] {
                            gesture_step();
                            app.photo()->set_smoothing_quality(SmoothingQuality::kGood);
                            draw();
                          },
                          [&] {
                            gesture_step();
                            draw();
                            // The lift: the photo at rest, repainted with the good filter.
                            app.camera().gesture()->lifted.emit();
                            draw();
                          }},
                         20, 9);
  std::printf("bench camera_gesture_frame_x%d %.2f ms (%d x %d window, photo held at %d x %d)\n",
              scale, ms[0], window.w, window.h, app.photo()->picture().width(),
              app.photo()->picture().height());
  std::printf(
      "bench camera_gesture_frame_good_filter_x%d %.2f ms (every frame at the look at rest, "
      "fast/good %.2f)\n",
      scale, ms[1], ms[0] / ms[1]);
  std::printf("bench camera_gesture_lift_frame_x%d %.2f ms (the repaint at the lift)\n", scale,
              ms[2] - ms[0]);
  app.device.images.set_render_scale(1);
}

// cropPicture whole and by its steps, beside the floors of the copy and the encode.
void crop_split(CameraPageDevice& app, const std::vector<uint8_t>& jpeg) {
  using namespace camera_look;
  app.place(std::make_shared<MemoryMediaItem>(jpeg));
  Picture snapshot(static_cast<int>(kStageWidth), static_cast<int>(kStageHeight), kWhite, 1.0);
  render_stage_into(app.device.stage, snapshot, StageFill::kNone);
  Picture square(kSquareSize, kSquareSize, kWhite, 1.0);
  copy_pixels(snapshot, kSquareX, kSquareY, kSquareSize, kSquareSize, square, 0, 0);
  tjhandle tj = tjInitCompress();
  const std::vector<double> ms = bench::ms_in_turns(
      {[&] { g_sink = g_sink + app.camera().cropPicture().size(); },
       [&] {
         Picture target(static_cast<int>(kStageWidth), static_cast<int>(kStageHeight), kWhite, 1.0);
         render_stage_into(app.device.stage, target, StageFill::kNone);
         g_sink = g_sink + target.data()[0];
       },
       [&] {
         Picture target(kSquareSize, kSquareSize, kWhite, 1.0);
         copy_pixels(snapshot, kSquareX, kSquareY, kSquareSize, kSquareSize, target, 0, 0);
         g_sink = g_sink + target.data()[0];
       },
       [&] { g_sink = g_sink + encode_jpeg(square).size(); },
       [&] { g_sink = g_sink + bench::bare_cairo_copy(snapshot, kSquareX, kSquareY, kSquareSize); },
       [&] { g_sink = g_sink + bench::bare_turbojpeg_encode(tj, square); }},
      10, 9);
  tjDestroy(tj);
  const double ours = ms[2] + ms[3];
  const double floor = ms[4] + ms[5];
  std::printf("bench camera_crop_picture %.2f ms (render + copy + encode)\n", ms[0]);
  std::printf("bench camera_crop_render %.2f ms (480 x 800 at 1x)\n", ms[1]);
  std::printf("bench camera_crop_copy %.3f ms; bare Cairo %.3f ms (ratio %.2f)\n", ms[2], ms[4],
              ms[2] / ms[4]);
  std::printf("bench camera_crop_encode %.2f ms; bare TurboJPEG %.2f ms (ratio %.2f)\n", ms[3],
              ms[5], ms[3] / ms[5]);
  std::printf("bench camera_crop_copy_encode %.2f ms; floor %.2f ms (ratio %.2f, aim <= 1.2)\n",
              ours, floor, ours / floor);
}

}  // namespace
}  // namespace kestrum

int main() {
  using namespace kestrum;
  bench::clear_turbojpeg_switches();
  const std::vector<uint8_t> jpeg = twelve_megapixel_jpeg();
  CameraPageDevice app;
  selection_to_placed(app, jpeg);
  gesture_frame(app, jpeg, 1);
  gesture_frame(app, jpeg, 2);
  crop_split(app, jpeg);
  return 0;
}
