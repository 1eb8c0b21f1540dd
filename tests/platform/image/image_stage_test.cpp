// Renders a stage of image boxes, one per kind of picture, every EXIF orientation and one
// refused picture, to image_stage.png and image_stage@2x.png in the build folder so they can
// be looked at; and checks that the 2× render reads every photo at twice the size.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "platform/clock.h"
#include "platform/display/display.h"
#include "platform/http/fake_http.h"
#include "platform/image/image_box.h"
#include "platform/image/orientation.h"
#include "platform/loop.h"

namespace kestrum {
namespace {

using namespace image_fixtures;

// An upright 800 × 600 scene that shows at a glance whether it stands right: sky above,
// grass below, the sun in the top-left corner.
Rgba8 scene() {
  static const Rgba8 made = [] {
    const int w = 800, h = 600;
    Rgba8 out = photo_like(w, h, 7);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &out.pixels[(size_t(y) * w + x) * 4];
        const bool ground = y > h * 2 / 3;
        const double dx = x - w * 0.18, dy = y - h * 0.22, sun = std::sqrt(dx * dx + dy * dy);
        Rgba c = ground ? Rgba{60, 150, 60, 255}
                        : Rgba{uint8_t(70 + 100 * y / h), uint8_t(130 + 80 * y / h), 230, 255};
        if (sun < h * 0.12) c = {250, 200, 40, 255};
        p[0] = uint8_t((p[0] + 3 * c.r) / 4);
        p[1] = uint8_t((p[1] + 3 * c.g) / 4);
        p[2] = uint8_t((p[2] + 3 * c.b) / 4);
      }
    return out;
  }();
  return made;
}

// The scene stored as a camera held some other way would store it, tagged so that turning
// it by its orientation stands it upright again.
std::string turned_jpeg(int orientation) {
  const Rgba8 up = scene();
  const Picture upright_picture = Picture::from_rgba(up.width, up.height, up.pixels.data());
  const int inverse = orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
  const Picture stored = upright(upright_picture.clone(), inverse);
  Rgba8 raw(stored.width(), stored.height());
  raw.pixels = stored.to_rgba();
  return with_app1(encode_jpeg(raw), exif_payload(orientation));
}

Rgba8 with_soft_alpha() {
  Rgba8 out = scene();
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const double dx = (x - 400) / 400.0, dy = (y - 300) / 300.0;
      const double a = std::clamp(1.6 - 1.6 * std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
      out.pixels[(size_t(y) * out.width + x) * 4 + 3] = uint8_t(a * 255);
    }
  return out;
}

struct Tile {
  std::string label;
  std::function<std::string()> make;
  bool refused = false;
  std::string bytes = {};
};

// Made once for both renders: the pictures take a moment to draw and encode.
const std::vector<Tile>& tiles() {
  static const std::vector<Tile> made = [] {
    std::vector<Tile> out = {
        {"JPEG", [] { return encode_jpeg(scene(), {.subsample_420 = true}); }},
        {"progressive", [] { return encode_jpeg(scene(), {.progressive = true}); }},
        {"grey JPEG", [] { return encode_jpeg(scene(), {.grey = true}); }},
        {"PNG alpha", [] { return encode_png(with_soft_alpha(), PngKind::kRgba8); }},
        {"palette PNG",
         [] {
           // A poster of the scene in few colours, so it fits a palette.
           Rgba8 s = scene();
           for (auto& v : s.pixels) v = uint8_t(v / 64 * 85);
           return encode_png(s, PngKind::kPalette);
         }},
        {"16-bit PNG", [] { return encode_png(scene(), PngKind::kRgb16); }},
        {"WebP", [] { return encode_webp(scene(), false); }},
    };
    for (int o = 1; o <= 8; ++o)
      out.push_back({"EXIF " + std::to_string(o), [o] { return turned_jpeg(o); }});
    out.push_back(
        {"refused", [] { return with_jpeg_size(encode_jpeg(scene()), 60000, 60000); }, true});
    for (Tile& t : out) t.bytes = t.make();
    return out;
  }();
  return made;
}

struct Rendered {
  Picture picture;
  std::vector<ImageBox::State> states;
  std::vector<PixelSize> pixels;  // what each box read
};

Rendered render_tiles(double scale) {
  VirtualClock clock;
  Loop loop(clock);
  FakeHttp http;
  ImageLoader loader(loop, http, 2);
  loader.set_render_scale(scale);
  Stage stage;
  auto* title = stage.add_child(std::make_unique<TextBox>(
      "Image boxes", TextFormat{.size = 26, .color = theme::kLightGrey, .bold = true}));
  title->set_auto_size(AutoSize::kLeft);
  title->set_position(20, 24);
  const std::vector<Tile>& all = tiles();
  std::map<std::string, std::string> bodies;
  std::vector<ImageBox*> boxes;
  for (size_t i = 0; i < all.size(); ++i) {
    const double x = 16 + double(i % 4) * 116, y = 84 + double(i / 4) * 142;
    auto* frame = stage.emplace_child<Shape>();
    frame->fill_rect(0, 0, 100, 100, theme::kSurface);
    frame->set_position(x, y);
    auto* box = stage.emplace_child<ImageBox>(loader, 100, 100);
    box->set_position(x, y);
    const std::string url = "http://photos.test/" + std::to_string(i) + ".img";
    bodies[url] = all[i].bytes;
    box->load(url);
    boxes.push_back(box);
    auto* label = stage.add_child(
        std::make_unique<TextBox>(all[i].label, TextFormat{.size = 14, .color = theme::kMidGrey}));
    label->set_auto_size(AutoSize::kLeft);
    label->set_position(x, y + 106);
  }
  // Answer every fetch as it goes out, then let the decodes come back.
  for (int round = 0; round < 4000 && loader.pending() > 0; ++round) {
    for (size_t i = 0; i < http.count(); ++i)
      if (!http.sent()[i].answered) http.complete(i, bodies[http.request(i).url]);
    loop.wait_for_post(2);
    loop.run_due();
  }
  Rendered out{render_stage(stage, scale), {}, {}};
  for (ImageBox* box : boxes) {
    out.states.push_back(box->state());
    const Bitmap* b = box->bitmap();
    out.pixels.push_back(b ? PixelSize{b->picture().width(), b->picture().height()} : PixelSize{});
  }
  return out;
}

TEST(ImageStage, RendersEveryKindUprightAndTwiceAsSharpAtTwice) {
  const Rendered one = render_tiles(1);
  const Rendered two = render_tiles(2);
  ASSERT_TRUE(one.picture.write_png(std::string(KESTRUM_DEMO_DIR) + "/image_stage.png"));
  ASSERT_TRUE(two.picture.write_png(std::string(KESTRUM_DEMO_DIR) + "/image_stage@2x.png"));
  const std::vector<Tile>& all = tiles();
  for (size_t i = 0; i < all.size(); ++i) {
    const auto want = all[i].refused ? ImageBox::State::kFailed : ImageBox::State::kShown;
    EXPECT_EQ(one.states[i], want) << all[i].label;
    EXPECT_EQ(two.states[i], want) << all[i].label;
  }
  // The 800 × 600 JPEGs fit 100 × 75 at 1× and 200 × 150 at 2×: an eighth, then a quarter.
  EXPECT_EQ(one.pixels[0], (PixelSize{100, 75}));
  EXPECT_EQ(two.pixels[0], (PixelSize{200, 150}));
  for (size_t i = 7; i < 15; ++i) {
    EXPECT_EQ(one.pixels[i], (PixelSize{100, 75})) << all[i].label;
    EXPECT_EQ(two.pixels[i], (PixelSize{200, 150})) << all[i].label;
  }
  // Every orientation stands upright: the sun top-left, grass at the bottom.
  for (size_t i = 7; i < 15; ++i) {
    const double x = 16 + double(i % 4) * 116, y = 84 + double(i / 4) * 142;
    const Rgba sun = one.picture.pixel(int(x + 18), int(y + 12.5 + 16));
    const Rgba grass = one.picture.pixel(int(x + 50), int(y + 12.5 + 70));
    EXPECT_GT(sun.r, 180) << all[i].label;
    EXPECT_LT(sun.b, 140) << all[i].label;
    EXPECT_GT(grass.g, grass.r + 30) << all[i].label;
  }
}

}  // namespace
}  // namespace kestrum
