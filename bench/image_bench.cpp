// A 12-megapixel camera photo (4000 × 3000, quality 90, 4:2:0) decoded for a 480 × 360 fit:
// the image loader's time from bytes to picture ready on the loop, next to bare
// tjDecompress2 of the same bytes at the same factor (1/8, 500 × 375) into BGRX, the floor.
// The two run in turns, a block of each and again, so a busy machine slows both alike.
// Also the full-size decode for scale, the same photo into a 300 × 300 box, and the peak
// heap of each.
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "image_fixtures.h"
#include "platform/clock.h"
#include "platform/http/fake_http.h"
#include "platform/image/image_decoder.h"
#include "platform/image/image_loader.h"
#include "platform/loop.h"

namespace kestrum {
namespace {

using Timer = std::chrono::steady_clock;

double ms_since(Timer::time_point start) {
  return std::chrono::duration<double, std::milli>(Timer::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Bare TurboJPEG: header, then the decode at 1/8 into a buffer of its own.
void bare_decode(const std::string& jpeg, int num, int denom) {
  tjhandle tj = tjInitDecompress();
  const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  int w = 0, h = 0, subsampling = 0, colorspace = 0;
  tjDecompressHeader3(tj, data, jpeg.size(), &w, &h, &subsampling, &colorspace);
  const tjscalingfactor f{num, denom};
  const int sw = TJSCALED(w, f), sh = TJSCALED(h, f);
  std::vector<unsigned char> out(size_t(sw) * sh * 4);
  if (tjDecompress2(tj, data, jpeg.size(), out.data(), sw, sw * 4, sh, TJPF_BGRX, 0) != 0)
    std::fprintf(stderr, "bare decode failed\n");
  tjDestroy(tj);
}

struct LoaderRig {
  SystemClock clock;
  Loop loop{clock};
  FakeHttp http;
  ImageLoader loader{loop, http};

  // Bytes in, picture ready on the loop's thread.
  void decode(const std::string& jpeg, DecodeBox box) {
    bool done = false;
    ImageLoad load = loader.decode(jpeg, box,
                                   {.on_image = [&](DecodedImage) { done = true; },
                                    .on_failure = [&](ImageFailure) { done = true; }});
    loop.run_until([&] { return done; });
  }
};

// The peak heap one run of `work` takes beyond what was in use before, in MB.
double peak_mb(const std::function<void()>& work) {
  const size_t before = allocation_probe::live_bytes();
  allocation_probe::reset_peak();
  work();
  return double(allocation_probe::peak_bytes() - before) / (1 << 20);
}

}  // namespace
}  // namespace kestrum

int main() {
  using namespace kestrum;
  std::printf("making a 4000 x 3000 camera-like photo...\n");
  const std::string jpeg = image_fixtures::encode_jpeg(image_fixtures::photo_like(4000, 3000),
                                                       {.quality = 90, .subsample_420 = true});
  std::printf("photo: %.2f MB of JPEG\n", double(jpeg.size()) / (1 << 20));
  LoaderRig rig;

  const int kBlocks = 4, kRuns = 8;
  std::vector<double> floor, scaled, direct;
  auto time_block = [&](std::vector<double>& into, const std::function<void()>& work) {
    for (int i = 0; i < kRuns; ++i) {
      const auto t = Timer::now();
      work();
      into.push_back(ms_since(t));
    }
  };
  for (int block = 0; block < kBlocks; ++block) {
    time_block(floor, [&] { bare_decode(jpeg, 1, 8); });
    time_block(scaled, [&] { rig.decode(jpeg, {480, 360}); });
    time_block(direct, [&] { decode_image(byte_span(jpeg), {480, 360}); });
  }
  std::vector<double> full, box300;
  for (int i = 0; i < 5; ++i) {
    auto t = Timer::now();
    rig.decode(jpeg, DecodeBox::whole());
    full.push_back(ms_since(t));
    t = Timer::now();
    rig.decode(jpeg, {300, 300});
    box300.push_back(ms_since(t));
  }
  const double f = median(floor), s = median(scaled);
  std::printf("bench photo_decode_floor %.2f ms (bare tjDecompress2, 1/8, 500 x 375 BGRX)\n", f);
  std::printf("bench photo_decode_scaled %.2f ms (loader, 480 x 360 fit at render scale 1)\n", s);
  std::printf("ratio scaled / floor: %.3f (aim: at most 1.1)\n", s / f);
  // The same decode on the calling thread: what the hop to the pool and back costs shows.
  std::printf("bench photo_decode_direct %.2f ms (decode_image on this thread), ratio %.3f\n",
              median(direct), median(direct) / f);
  std::printf("bench photo_decode_full %.2f ms (loader, whole 4000 x 3000)\n", median(full));
  std::printf("bench photo_decode_box300 %.2f ms (loader, 300 x 300 box)\n", median(box300));
  std::printf("peak heap: floor %.1f MB, scaled %.1f MB, full %.1f MB, box300 %.1f MB\n",
              peak_mb([&] { bare_decode(jpeg, 1, 8); }), peak_mb([&] {
                rig.decode(jpeg, {480, 360});
              }),
              peak_mb([&] { rig.decode(jpeg, DecodeBox::whole()); }), peak_mb([&] {
                rig.decode(jpeg, {300, 300});
              }));
  return 0;
}
