// The upload's crop and encode: the 355 × 355 copy out of a 480 × 800 snapshot next to bare
// Cairo painting that rectangle onto white, and the encode next to bare TurboJPEG with the
// same settings. Each pair is timed in turns (a block of one, a block of the other, again),
// so a busy machine slows both alike; the medians of the blocks are compared. Last, the
// photo picker's first screen of thumbnails over a folder of 2000 photos.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "bare_crop.h"
#include "bare_drawing.h"
#include "in_turns.h"
#include "platform/capture/photo_picker.h"
#include "platform/capture/worker_thread.h"
#include "platform/clock.h"
#include "platform/display/picture.h"
#include "platform/display/stage.h"
#include "platform/image/jpeg_encoder.h"
#include "platform/loop.h"

namespace kestrum {
namespace {

constexpr int kRounds = 9;
constexpr int kPerBlock = 40;

// A snapshot that looks like a framed photo: soft gradients, shapes and sensor noise, so
// the encoder sees realistic detail rather than flat areas.
std::vector<uint8_t> encode_rgb_jpeg_from(const Picture& p);

Picture photo_like(int width, int height) {
  Picture p(width, height, 0xFFFFFF, 1.0);
  uint32_t seed = 12345;
  uint8_t* data = p.mutable_data();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * p.stride());
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 28) - 8;
      const double wave = std::sin(x * 0.05) * std::cos(y * 0.03);
      auto channel = [&](double base) {
        return static_cast<uint32_t>(std::clamp(static_cast<int>(base) + noise, 0, 255));
      };
      const uint32_t r = channel(120 + 100 * wave + x * 0.1);
      const uint32_t g = channel(90 + 60 * std::sin((x + y) * 0.02));
      const uint32_t b = channel(60 + y * 0.2);
      row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  p.mark_dirty();
  return p;
}

std::vector<uint8_t> encode_rgb_jpeg_from(const Picture& p) {
  const std::vector<uint8_t> rgb = p.to_rgb();
  return encode_rgb_jpeg(rgb.data(), p.width(), p.height(), p.width() * 3, 85);
}

double now_us() {
  using namespace std::chrono;
  return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

// Median microseconds per run of `a` and of `b`, timed in alternating blocks.
std::pair<double, double> in_turns(const std::function<void()>& a, const std::function<void()>& b) {
  const std::vector<double> ms = bench::ms_in_turns({a, b}, kPerBlock, kRounds);
  return {ms[0] * 1000, ms[1] * 1000};
}

volatile size_t g_sink = 0;

// The picker's first screen over a folder of 2000 photos: from the launch to every
// thumbnail on screen decoded and shown (the scan of the whole folder included).
double picker_first_screen_ms(const std::string& folder) {
  SystemClock clock;
  Loop loop(clock);
  Stage stage{bench::app_fallbacks()};
  WorkerThread reader;
  PhotoPicker picker(loop, stage, reader, folder);
  std::vector<double> runs;
  for (int round = 0; round < 5; ++round) {
    const double start = now_us();
    picker.launch();
    while (picker.listed().empty() || picker.pending() > 0) {
      loop.wait_for_post(50);
      loop.run_due();
    }
    runs.push_back((now_us() - start) / 1000);
    stage.key_escape();  // cancels: the next round starts from a closed sheet
    loop.run_due();
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

std::string make_photo_folder(const Picture& photo) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kestrum-bench-picker-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Picture frame(640, 480, 0xFFFFFF, 1.0);
  for (int i = 0; i < 2000; ++i) {
    // Each photo a different cut of the snapshot, so they are not all the same bytes.
    copy_pixels(photo, i % 160, (i * 7) % 320, 640, 480, frame, 0, 0);
    const std::vector<uint8_t> jpeg = encode_rgb_jpeg_from(frame);
    std::ofstream(dir / ("photo" + std::to_string(i) + ".jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()),
               static_cast<std::streamsize>(jpeg.size()));
  }
  return dir.string();
}

}  // namespace
}  // namespace kestrum

int main() {
  using namespace kestrum;
  bench::clear_turbojpeg_switches();

  const Picture snapshot = photo_like(480, 800);
  Picture square(355, 355, 0xFFFFFF, 1.0);
  const auto [copy_us, cairo_us] = in_turns(
      [&] {
        copy_pixels(snapshot, 63, 110, 355, 355, square, 0, 0);
        g_sink = g_sink + square.data()[0];
      },
      [&] { g_sink = g_sink + bench::bare_cairo_copy(snapshot, 63, 110, 355); });

  tjhandle tj = tjInitCompress();
  const auto [encode_us, turbo_us] =
      in_turns([&] { g_sink = g_sink + encode_jpeg(square).size(); },
               [&] { g_sink = g_sink + bench::bare_turbojpeg_encode(tj, square); });
  tjDestroy(tj);

  std::printf("bench jpeg_crop_copy %.1f us\n", copy_us);
  std::printf("bench jpeg_crop_copy_cairo %.1f us (ratio %.2f)\n", cairo_us, copy_us / cairo_us);
  std::printf("bench jpeg_encode %.1f us\n", encode_us);
  std::printf("bench jpeg_encode_turbojpeg %.1f us (ratio %.2f, aim <= 1.2)\n", turbo_us,
              encode_us / turbo_us);

  const std::string folder = make_photo_folder(photo_like(800, 800));
  std::printf("bench picker_first_screen %.1f ms (2000 photos of 640 x 480)\n",
              picker_first_screen_ms(folder));
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
