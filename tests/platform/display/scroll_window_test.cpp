/*
 * Checks that a scroll window shifts and clips what a container shows while the container and its
 * rows keep their positions. Hit tests, bounds and coordinate conversion must agree with the drawn
 * pixels, so the tests ask about the same points in several ways. One test covers which children
 * count towards a container's local bounds, and the last compares the window renderer's retained
 * frames with a fresh draw at two scales.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/node_access.h"

namespace kestrum {
namespace {

// The step from row to row. The filled boxes are 2 shorter, so row 1 fills 80..158 and a gap runs
// to 160.
constexpr double kRowHeight = 80;

// Gives each row its own colour, so a sampled pixel tells which row was drawn. Row 13 is 0x2A473D;
// up to row 39 no channel carries into the next.
Rgb row_color(int i) {
  return static_cast<Rgb>(0x102030 + i * 0x020301);
}

// A tall page of rows, each a filled box with a label.
struct ScrolledPage {
  Stage stage;
  // Must be declared after stage, which its initializer uses and which owns the node.
  Container* content = stage.emplace_child<Container>("content");
  std::vector<Container*> rows;

  explicit ScrolledPage(int count = 40) {
    for (int i = 0; i < count; ++i) {
      auto* row = content->emplace_child<Container>("row" + std::to_string(i));
      row->emplace_child<Shape>()->fill_rect(0, 0, 480, kRowHeight - 2, row_color(i));
      row->set_y(i * kRowHeight);
      auto* label = row->add_child(std::make_unique<TextBox>("Row " + std::to_string(i)));
      label->set_auto_size(AutoSize::kLeft);
      label->set_position(20, 24);
      rows.push_back(row);
    }
    content->set_scroll_window(Rect{0, 0, 480, 800});
  }
};

TEST(ScrollWindow, MovesWhereTheSubtreeIsDrawnAndHitWhileTheNodeStays) {
  ScrolledPage page;
  page.content->set_scroll_y(1000);
  EXPECT_EQ(page.content->x(), 0);
  EXPECT_EQ(page.content->y(), 0);
  // Row 13 spans 1040..1120 in the content: 40..120 on the stage.
  Container* row = page.rows[13];
  // 100 + 1000 = 1100 in the content, which is 60 below the top of row 13.
  EXPECT_EQ(page.stage.hit_test({240, 100})->parent(), row);
  EXPECT_EQ(row->stage_bounds(), (Rect{0, 40, 480, kRowHeight - 2}));
  EXPECT_EQ(row->local_to_global({0, 0}), (Point{0, 40}));
  EXPECT_EQ(row->global_to_local({10, 100}), (Point{10, 60}));
  // The window cuts what the node shows and what can be hit.
  EXPECT_EQ(page.content->bounds(), (Rect{0, 0, 480, 800}));
  // The local bounds ignore the window: the last row starts at 39 * 80 = 3120 and its box ends at
  // 3198.
  EXPECT_EQ(page.content->local_bounds().height, 40 * kRowHeight - 2);
  EXPECT_EQ(page.stage.hit_test({240, 900}), &page.stage);

  const Picture p = render_stage(page.stage);
  const Rgba got = p.pixel(240, 100);
  const Rgb want = row_color(13);
  EXPECT_EQ(got.r, (want >> 16) & 0xFF);
  EXPECT_EQ(got.g, (want >> 8) & 0xFF);
  EXPECT_EQ(got.b, want & 0xFF);
  // Scale 2 draws the same rows at twice the size.
  const Picture p2 = render_stage(page.stage, 2.0);
  EXPECT_EQ(p2.pixel(480, 200).b, want & 0xFF);

  // Taking the window away also resets the scroll, so y 100 falls in row 1 (80..158) again.
  page.content->set_scroll_window(std::nullopt);
  EXPECT_EQ(page.content->scroll_y(), 0);
  EXPECT_EQ(page.stage.hit_test({240, 100})->parent(), page.rows[1]);
}

TEST(ScrollWindow, NothingShowsOrIsHitOutsideTheWindow) {
  ScrolledPage page;
  page.content->set_scroll_window(Rect{0, 200, 480, 400});
  page.content->set_scroll_y(80);
  // Row 2 would lie here (150 + 80 = 230), and row 9 at y 650 (730), but the window spans only
  // 200..600, so the stage itself is hit.
  EXPECT_EQ(page.stage.hit_test({240, 150}), &page.stage);
  EXPECT_EQ(page.stage.hit_test({240, 250})->parent(), page.rows[4]);  // 250 + 80 = 330
  EXPECT_EQ(page.stage.hit_test({240, 650}), &page.stage);
  const Picture p = render_stage(page.stage);
  EXPECT_EQ(p.pixel(240, 150), (Rgba{0x12, 0x15, 0x1C, 255}));
  EXPECT_EQ(p.pixel(240, 650), (Rgba{0x12, 0x15, 0x1C, 255}));
  EXPECT_EQ(p.pixel(240, 250).b, row_color(4) & 0xFF);
  EXPECT_EQ(page.content->stage_bounds(), (Rect{0, 200, 480, 400}));
}

TEST(ScrollWindow, HiddenAndCollapsedChildrenTakeNoRoom) {
  Container page;
  auto* shown = page.emplace_child<Shape>();
  shown->fill_rect(0, 0, 480, 1000, 0xFFFFFF);
  auto* hidden = page.emplace_child<Shape>();
  hidden->fill_rect(0, 0, 480, 100, 0xFFFFFF);
  hidden->set_y(5000);
  hidden->set_visible(false);
  auto* collapsed = page.emplace_child<Container>();
  collapsed->add_child(std::make_unique<Shape>())->fill_rect(0, 0, 480, 100, 0xFFFFFF);
  collapsed->set_y(9000);
  // At height 0 the child adds nothing; otherwise the bottom would be 9000 + 100 = 9100, as it is
  // once the height is set back.
  collapsed->set_height(0);
  EXPECT_EQ(page.local_bounds().bottom(), 1000);
  collapsed->set_height(100);
  EXPECT_EQ(page.local_bounds().bottom(), 9100);
}

// The window renderer keeps what did not change; scrolling must show exactly what drawing
// everything afresh shows, and the rows' kept pixels must survive a scroll.
TEST(ScrollWindow, RetainedFramesMatchAFreshDrawAndKeepTheRowsPixels) {
  for (const double scale : {1.0, 2.0}) {
    ScrolledPage page;
    const int w = static_cast<int>(480 * scale), h = static_cast<int>(800 * scale);
    const StageMapping map = map_stage(ScaleMode::kShowAll, w, h);
    cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    Renderer renderer;
    auto matches_full = [&] {
      Picture full(w, h);
      cairo_t* cr = cairo_create(full.surface());
      // The window has the stage's shape at both scales, so the mapping has no offset and the
      // fresh draw needs no translation.
      draw_stage(page.stage, cr, map.scale);
      cairo_destroy(cr);
      // Cairo may hold drawing back; the flush must come before the window's bytes are read.
      cairo_surface_flush(window);
      const uint8_t* a = cairo_image_surface_get_data(window);
      const uint8_t* b = full.data();
      int worst = 0;
      for (size_t i = 0; i < static_cast<size_t>(w) * h * 4; ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
      // Kept pixels may differ from fresh ones by rounding, up to 2 in a channel.
      return worst <= 2;
    };
    renderer.render(page.stage, window, map);
    EXPECT_TRUE(renderer.render(page.stage, window, map).empty());
    // A row drawn the same way a few frames running is kept as pixels.
    for (int i = 1; i <= 4; ++i) {
      page.content->set_scroll_y(i);
      renderer.render(page.stage, window, map);
    }
    ASSERT_TRUE(NodeAccess::has_raster(*page.rows[3])) << scale;
    for (const double y : {10.0, 37.3, 400.0, 2390.6, 0.0}) {
      page.content->set_scroll_y(y);
      EXPECT_FALSE(renderer.render(page.stage, window, map).empty());
      EXPECT_TRUE(matches_full()) << scale << " at " << y;
      // Row 3 (240..318) is still in view at these two offsets, so its pixels must have been kept;
      // at 400 it has scrolled out above the window.
      if (y == 10.0 || y == 37.3) {
        EXPECT_TRUE(NodeAccess::has_raster(*page.rows[3])) << y;
      }
    }
    // A change inside a row while scrolled still shows.
    page.content->set_scroll_y(120);
    // Row 4 starts at 320, so at scroll 120 the new strip shows at 200..220 on the stage, inside
    // the window.
    page.rows[4]->emplace_child<Shape>()->fill_rect(0, 0, 100, 20, 0xFF0000);
    renderer.render(page.stage, window, map);
    EXPECT_TRUE(matches_full()) << scale;
    cairo_surface_destroy(window);
  }
}

}  // namespace
}  // namespace kestrum
