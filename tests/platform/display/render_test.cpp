#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/raster_cache.h"

namespace kestrum {
namespace {

constexpr Rgba kBg{0x12, 0x15, 0x1C, 255};

Shape* add_rect(Node& parent, Rect r, Rgb color, double alpha = 1.0) {
  auto* s = parent.emplace_child<Shape>();
  s->fill_rect(0, 0, r.width, r.height, color, alpha);
  s->set_position(r.x, r.y);
  return s;
}

TEST(Render, SampledPixelsHaveTheColoursDrawn) {
  Stage stage;
  add_rect(stage, {10, 10, 100, 50}, 0xFF0000);
  add_rect(stage, {60, 10, 100, 50}, 0x0000FF, 0.5);  // half over the red
  add_rect(stage, {300, 300, 50, 50}, 0x00FF00)->set_visible(false);
  auto* faded = stage.emplace_child<Container>();
  faded->set_alpha(0.5);
  add_rect(*faded, {0, 500, 40, 40}, 0xFFFFFF)->set_alpha(0.5);  // alphas multiply: 0.25
  auto* line = stage.emplace_child<Shape>();
  line->line_style(4, 0x2EC4B6);
  line->move_to(200, 100);
  line->line_to(400, 100);

  const Picture p = render_stage(stage);
  ASSERT_EQ(p.width(), 480);
  ASSERT_EQ(p.height(), 800);
  struct Sample {
    int x, y;
    Rgba want;
  } samples[] = {
      {5, 5, kBg},
      {30, 30, {255, 0, 0, 255}},
      {80, 30, {128, 0, 127, 255}},
      {130, 30, {0x09, 0x0A, 0x8D, 255}},
      {320, 320, kBg},
      {20, 520, {0x4D, 0x50, 0x55, 255}},
      {300, 100, {0x2E, 0xC4, 0xB6, 255}},
      {300, 105, kBg},
  };
  for (const Sample& s : samples) {
    const Rgba got = p.pixel(s.x, s.y);
    EXPECT_NEAR(got.r, s.want.r, 2) << s.x << "," << s.y;
    EXPECT_NEAR(got.g, s.want.g, 2) << s.x << "," << s.y;
    EXPECT_NEAR(got.b, s.want.b, 2) << s.x << "," << s.y;
    EXPECT_EQ(got.a, s.want.a);
  }
}

TEST(Render, ScaleTwoDrawsTheSameSceneAtTwiceTheSize) {
  Stage stage;
  Shape* r = add_rect(stage, {100, 100, 10, 10}, 0xFF0000);
  r->set_rotation(45);
  const Picture p = render_stage(stage, 2.0);
  ASSERT_EQ(p.width(), 960);
  // The diamond's centre lies at (100, 100 + 10/√2 ≈ 107.07) on the stage.
  EXPECT_EQ(p.pixel(200, 214), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(p.pixel(200 + 16, 214), kBg);
}

TEST(Render, TextLeavesLightPixelsInsideItsBoxOnly) {
  Stage stage;
  auto* t =
      stage.add_child(std::make_unique<TextBox>("HHHH", TextFormat{.size = 40, .color = 0xFFFFFF}));
  t->set_auto_size(AutoSize::kLeft);
  t->set_position(100, 100);
  const Picture p = render_stage(stage);
  int light_inside = 0, light_outside = 0;
  for (int y = 80; y < 200; ++y)
    for (int x = 80; x < 400; ++x) {
      const bool light = p.pixel(x, y).r > 200;
      const bool inside =
          x >= 100 && x < 100 + t->box_width() && y >= 100 && y < 100 + t->box_height();
      (inside ? light_inside : light_outside) += light;
    }
  EXPECT_GT(light_inside, 200);
  EXPECT_EQ(light_outside, 0);
  // Anti-aliased: the glyph edges have in-between shades.
  int partial = 0;
  for (int x = 100; x < 300; ++x) {
    const int r = p.pixel(x, 130).r;
    partial += r > 0x30 && r < 0xE0;
  }
  EXPECT_GT(partial, 0);
}

TEST(Render, BitmapScalesWithOrWithoutSmoothing) {
  const uint8_t px[] = {255, 0, 0, 255, 0, 0, 255, 255};  // red | blue
  Stage stage;
  auto* b = stage.emplace_child<Bitmap>();
  b->set_pixels(2, 1, px);
  b->set_scale(50);
  b->set_smoothing(false);
  Picture sharp = render_stage(stage);
  EXPECT_EQ(sharp.pixel(49, 25), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(sharp.pixel(50, 25), (Rgba{0, 0, 255, 255}));
  b->set_smoothing(true);
  Picture smooth = render_stage(stage);
  const Rgba mid = smooth.pixel(50, 25);
  EXPECT_GT(mid.r, 60);
  EXPECT_GT(mid.b, 60);
  EXPECT_DOUBLE_EQ(b->width(), 100);
}

// One white column in three, shrunk to a third: the good filter averages every three columns
// to an even grey, the fast one samples the middle column of each, which is black. Changing
// the quality repaints the picture.
TEST(Render, BitmapQualityChoosesTheFilterAndRepaintsWhenChanged) {
  constexpr int kSize = 240;
  std::vector<uint8_t> px(static_cast<size_t>(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const uint8_t v = x % 3 == 0 ? 255 : 0;
      uint8_t* p = &px[(static_cast<size_t>(y) * kSize + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  Stage stage;
  auto* b = stage.emplace_child<Bitmap>();
  b->set_pixels(kSize, kSize, px.data());
  b->set_scale(1.0 / 3);
  // The brightest pixel of a row of the shrunk picture.
  auto brightest = [](const Picture& p) {
    int hi = 0;
    for (int x = 10; x < 70; ++x) hi = std::max(hi, static_cast<int>(p.pixel(x, 40).r));
    return hi;
  };
  auto grey = [](int level) { return level > 60 && level < 110; };  // a third of white
  EXPECT_EQ(b->smoothing_quality(), SmoothingQuality::kGood);
  const Picture good = render_stage(stage);
  EXPECT_TRUE(grey(brightest(good))) << brightest(good);
  b->set_smoothing_quality(SmoothingQuality::kFast);
  const Picture fast = render_stage(stage);
  EXPECT_LT(brightest(fast), 30);

  // The same through retained frames: each change of quality is drawn, none is kept stale.
  const StageMapping map = map_stage(ScaleMode::kShowAll, 480, 800);
  cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 480, 800);
  Renderer renderer;
  auto window_brightest = [&] {
    cairo_surface_flush(window);
    Picture shown(480, 800);
    cairo_t* cr = cairo_create(shown.surface());
    cairo_set_source_surface(cr, window, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return brightest(shown);
  };
  for (int i = 0; i < 3; ++i) renderer.render(stage, window, map);  // long enough to be kept
  EXPECT_LT(window_brightest(), 30);
  b->set_smoothing_quality(SmoothingQuality::kGood);
  EXPECT_TRUE(stage.needs_redraw());
  EXPECT_FALSE(renderer.render(stage, window, map).empty());
  EXPECT_TRUE(grey(window_brightest()));
  for (int i = 0; i < 3; ++i) renderer.render(stage, window, map);
  b->set_smoothing_quality(SmoothingQuality::kFast);
  renderer.render(stage, window, map);
  EXPECT_LT(window_brightest(), 30);
  cairo_surface_destroy(window);

  // Unsmoothed pixels do not depend on the quality: nothing to redraw.
  b->set_smoothing(false);
  stage.take_damage();
  b->set_smoothing_quality(SmoothingQuality::kGood);
  EXPECT_FALSE(stage.needs_redraw());
}

TEST(Render, SquareMaskShowsOnlyTheCentredSquare) {
  Stage stage;
  auto* mask = stage.emplace_child<SquareMask>();
  add_rect(*mask, {0, 0, 300, 100}, 0xFF0000);
  const Picture p = render_stage(stage);
  EXPECT_EQ(p.pixel(50, 50), kBg);
  EXPECT_EQ(p.pixel(150, 50), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(p.pixel(250, 50), kBg);
  EXPECT_DOUBLE_EQ(mask->width(), 100);
}

TEST(Render, SvgArtworkIsDrawnIntoItsBox) {
  Stage stage;
  auto* svg = stage.emplace_child<SvgNode>();
  ASSERT_TRUE(svg->load_data(
      "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
      "<rect width='20' height='20' fill='#00ff00'/><rect x='20' width='20' height='20' "
      "fill='#0000ff'/></svg>"));
  EXPECT_DOUBLE_EQ(svg->natural_width(), 40);
  svg->set_position(100, 100);
  svg->set_scale(2);
  Picture p = render_stage(stage);
  EXPECT_EQ(p.pixel(110, 110), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(p.pixel(170, 130), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(p.pixel(185, 110), kBg);
  // The cached pixels follow a move.
  svg->set_x(200);
  p = render_stage(stage);
  EXPECT_EQ(p.pixel(210, 110), (Rgba{0, 255, 0, 255}));
  EXPECT_FALSE(SvgNode().load_data("not svg"));
}

TEST(Render, SnapshotCropIsThePixelsOfTheStage) {
  Stage stage;
  add_rect(stage, {63, 110, 10, 10}, 0xFF0000);
  Picture snapshot(480, 800, 0xFFFFFF, 1.0);
  render_stage_into(stage, snapshot, StageFill::kNone);
  Picture crop(355, 355, 0xFFFFFF, 1.0);
  copy_pixels(snapshot, 63, 110, 355, 355, crop, 0, 0);
  EXPECT_EQ(crop.pixel(0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(crop.pixel(10, 10), (Rgba{255, 255, 255, 255}));  // white where nothing is drawn
  // A copy reaching past the source is trimmed, not read out of bounds.
  Picture edge(20, 20, 0x000000, 1.0);
  copy_pixels(snapshot, 470, 790, 20, 20, edge, 0, 0);
  EXPECT_EQ(edge.pixel(15, 15), (Rgba{0, 0, 0, 255}));

  // Its own name: test runs of other build trees on this machine write beside it.
  const std::string path = ::testing::TempDir() + "/crop-" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(crop.write_png(path));
  cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(back), 355);
  cairo_surface_destroy(back);
  std::remove(path.c_str());
}

// The window renderer draws only what changed; whatever happens, its picture must equal a
// full render of the same stage.
TEST(Render, RetainedFramesMatchAFullRender) {
  Stage stage;
  auto* list = stage.emplace_child<Container>("list");
  std::vector<TextBox*> labels;
  for (int i = 0; i < 8; ++i) {
    auto* row = list->emplace_child<Container>();
    row->set_y(i * 90);
    add_rect(*row, {0, 0, 480, 80}, 0x1C212B);
    auto* ring = row->emplace_child<Shape>();
    ring->line_style(1, 0x2EC4B6);
    ring->move_to(11, 0);
    for (int a = 0; a <= 36 * i; ++a)
      ring->line_to(11 * std::cos(a * std::numbers::pi / 180),
                    11 * std::sin(a * std::numbers::pi / 180));
    ring->set_position(40, 40);
    auto* t = row->add_child(std::make_unique<TextBox>("Row " + std::to_string(i)));
    t->set_auto_size(AutoSize::kLeft);
    t->set_position(70, 30);
    labels.push_back(t);
  }
  const StageMapping map = map_stage(ScaleMode::kShowAll, 600, 1100);
  cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 1100);
  Renderer renderer;
  // Kept pixels may differ from drawing straight by rounding only.
  auto matches_full = [&] {
    Picture full(600, 1100);
    cairo_t* cr = cairo_create(full.surface());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_translate(cr, map.offset_x, map.offset_y);
    draw_stage(stage, cr, map.scale);
    cairo_destroy(cr);
    cairo_surface_flush(window);
    const uint8_t* a = cairo_image_surface_get_data(window);
    const uint8_t* b = full.data();
    int worst = 0;
    for (size_t i = 0; i < 600u * 1100u * 4u; ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst <= 2;
  };
  auto frame = [&] { return renderer.render(stage, window, map); };

  EXPECT_EQ(frame().size(), 1u);  // first frame: everything
  EXPECT_TRUE(matches_full());
  EXPECT_TRUE(frame().empty());  // nothing changed: nothing drawn

  labels[2]->set_text("Row two, renamed");
  auto drawn = frame();
  ASSERT_FALSE(drawn.empty());
  EXPECT_LT(renderer.last_pixels_drawn(), 600 * 1100 / 10);
  EXPECT_TRUE(matches_full());

  list->child_at(5)->set_x(37.5);  // a tween step on one row
  frame();
  EXPECT_TRUE(matches_full());
  list->child_at(3)->set_visible(false);
  auto removed = list->remove_child(list->child_at(6));
  list->child_at(0)->set_alpha(0.3);
  frame();
  EXPECT_TRUE(matches_full());

  // Scrolling for a few frames keeps the rows' pixels; what changes inside a kept row, and
  // rows leaving and coming back, must still show.
  for (int i = 1; i <= 4; ++i) {
    list->set_y(-8.0 * i);
    frame();
    EXPECT_TRUE(matches_full()) << i;
  }
  EXPECT_GT(renderer.raster_bytes_in_use(), 0u);
  labels[4]->set_text("Changed while kept");
  frame();
  EXPECT_TRUE(matches_full());
  for (int i = 0; i < 3; ++i) {
    list->child_at(1)->set_x(0.25 * i);  // fractional steps: drawn straight
    list->set_y(-40.0 - i);
    frame();
    EXPECT_TRUE(matches_full()) << i;
  }
  list->add_child_at(std::move(removed), 0);
  list->set_alpha(0.5);
  frame();
  EXPECT_TRUE(matches_full());
  list->set_alpha(1);
  list->set_scale(1.5);
  frame();
  EXPECT_TRUE(matches_full());
  cairo_surface_destroy(window);
}

// Feeds read bad numbers as NaN, and a page may place a node from one; far-away or
// unplaceable geometry must draw nothing of it rather than break the frame.
TEST(Render, NodesPlacedAtNaNOrFarAwayDrawNothingAndTheRestStillShows) {
  Stage stage;
  auto* kept = add_rect(stage, {10, 10, 40, 40}, 0xFF0000);
  auto* wild = add_rect(stage, {0, 0, 60, 60}, 0x00FF00);
  auto* big = stage.emplace_child<Container>();
  add_rect(*big, {0, 0, 30, 30}, 0x0000FF);
  add_rect(*big, {1e12, 1e12, 30, 30}, 0x0000FF);
  auto* text = stage.emplace_child<TextBox>("label");
  text->set_word_wrap(true);
  const StageMapping map = map_stage(ScaleMode::kShowAll, 480, 800);
  cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 480, 800);
  Renderer renderer;
  renderer.render(stage, window, map);
  const double nan = std::nan("");
  for (double v : {nan, 1e300, -1e300, 1e15}) {
    wild->set_position(v, v);
    big->set_scale(1e9);
    text->set_box_size(v, v);
    for (int i = 0; i < 4; ++i) renderer.render(stage, window, map);  // incremental frames
    kept->set_x(kept->x() + 1);
    renderer.render(stage, window, map);
  }
  big->set_scale(1);
  renderer.render(stage, window, map);
  Picture p = render_stage(stage);
  EXPECT_EQ(p.pixel(30, 30).r, 0xFF);
  cairo_surface_destroy(window);
}

TEST(Render, StageTellsWhenItNeedsARedraw) {
  Stage stage;
  int changed = 0;
  stage.on_changed().add({&changed, nullptr}, [&] { ++changed; });
  Shape* r = add_rect(stage, {0, 0, 10, 10}, 0xFF0000);
  stage.take_damage();
  EXPECT_FALSE(stage.needs_redraw());
  r->set_x(5);
  r->set_y(5);
  EXPECT_TRUE(stage.needs_redraw());
  EXPECT_EQ(changed, 1);  // once per frame, however many changes
  stage.take_damage();
  r->set_x(5);  // no real change
  EXPECT_FALSE(stage.needs_redraw());
}

}  // namespace
}  // namespace kestrum

namespace kestrum {
namespace {

// Each renderer counts its own kept pixels: filling one budget evicts only its own caches,
// least recently used first, and a budget that goes frees what it still counts.
TEST(RasterBudget, EvictsOnlyItsOwnCachesLeastRecentlyUsedFirst) {
  constexpr size_t kOne = 100 * 100 * 4;
  RasterBudget small(3 * kOne), other;
  RasterCache a1, a2, a3, a4, b1;
  ASSERT_TRUE(b1.allocate(other, 100, 100));
  for (RasterCache* c : {&a1, &a2, &a3}) ASSERT_TRUE(c->allocate(small, 100, 100));
  a1.touch();
  ASSERT_TRUE(a4.allocate(small, 100, 100));
  EXPECT_TRUE(a1.ready());
  EXPECT_FALSE(a2.ready());
  EXPECT_TRUE(a3.ready() && a4.ready() && b1.ready());
  EXPECT_EQ(small.bytes_in_use(), 3 * kOne);
  EXPECT_EQ(other.bytes_in_use(), kOne);

  auto gone = std::make_unique<RasterBudget>();
  RasterCache kept;
  ASSERT_TRUE(kept.allocate(*gone, 10, 10));
  gone.reset();
  EXPECT_FALSE(kept.ready());
}

}  // namespace
}  // namespace kestrum
