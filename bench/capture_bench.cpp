// The upload's crop and encode: the 355 × 355 copy out of a 480 × 800 snapshot next to bare
// Cairo painting that rectangle onto white, and the encode next to bare TurboJPEG with the
// same settings. Each pair is timed in turns (a block of one, a block of the other, again),
// so a busy machine slows both alike; the medians of the blocks are compared.
#include <cairo.h>
#include <stdlib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/display/picture.h"
#include "platform/image/jpeg_encoder.h"

namespace kestrum {
namespace {

constexpr int kRounds = 9;
constexpr int kPerBlock = 40;

// A snapshot that looks like a framed photo: soft gradients, shapes and sensor noise, so
// the encoder sees realistic detail rather than flat areas.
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

double now_us() {
  using namespace std::chrono;
  return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

// Median microseconds per run of `a` and of `b`, timed in alternating blocks.
std::pair<double, double> in_turns(const std::function<void()>& a, const std::function<void()>& b) {
  std::vector<double> ta, tb;
  for (int round = 0; round < kRounds; ++round) {
    for (auto [fn, out] : {std::pair{&a, &ta}, std::pair{&b, &tb}}) {
      const double start = now_us();
      for (int i = 0; i < kPerBlock; ++i) (*fn)();
      out->push_back((now_us() - start) / kPerBlock);
    }
  }
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  return {median(ta), median(tb)};
}

volatile size_t g_sink = 0;

}  // namespace
}  // namespace kestrum

int main() {
  using namespace kestrum;
  // The floor must not pick up switches from the environment either.
  for (const char* name : {"TJ_OPTIMIZE", "TJ_PROGRESSIVE", "TJ_ARITHMETIC", "TJ_RESTART"})
    ::unsetenv(name);

  const Picture snapshot = photo_like(480, 800);
  Picture square(355, 355, 0xFFFFFF, 1.0);
  const auto [copy_us, cairo_us] = in_turns(
      [&] {
        copy_pixels(snapshot, 63, 110, 355, 355, square, 0, 0);
        g_sink = g_sink + square.data()[0];
      },
      [&] {
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 355, 355);
        cairo_t* cr = cairo_create(target);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_surface(cr, snapshot.surface(), -63, -110);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        g_sink = g_sink + cairo_image_surface_get_data(target)[0];
        cairo_surface_destroy(target);
      });

  tjhandle tj = tjInitCompress();
  const auto [encode_us, turbo_us] =
      in_turns([&] { g_sink = g_sink + encode_jpeg(square).size(); },
               [&] {
                 unsigned char* out = nullptr;
                 unsigned long size = 0;  // NOLINT(google-runtime-int): TurboJPEG's type
                 tjCompress2(tj, square.data(), 355, square.stride(), 355, TJPF_BGRX, &out, &size,
                             TJSAMP_444, 50, 0);
                 g_sink = g_sink + size;
                 tjFree(out);
               });
  tjDestroy(tj);

  std::printf("bench jpeg_crop_copy %.1f us\n", copy_us);
  std::printf("bench jpeg_crop_copy_cairo %.1f us (ratio %.2f)\n", cairo_us, copy_us / cairo_us);
  std::printf("bench jpeg_encode %.1f us\n", encode_us);
  std::printf("bench jpeg_encode_turbojpeg %.1f us (ratio %.2f, aim <= 1.2)\n", turbo_us,
              encode_us / turbo_us);
  return 0;
}
