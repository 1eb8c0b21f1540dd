// A busy 480 × 800 screen (full-screen background artwork, a header with three buttons, ten
// rows each with two texts and a 361-segment ring) drawn by the display tree's window
// renderer, next to bare Cairo + Pango drawing the same screen from scratch every frame
// (the floor). Prints each case's frame time and its ratio to the floor at the same scale,
// the cases and the floor timed in turns.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "bare_drawing.h"
#include "bench_main.h"
#include "in_turns.h"
#include "platform/display/display.h"

namespace kestrum {
namespace {

// Measures a retained display tree against immediate drawing of matching content. A Scene is built
// once as a tree of nodes; a TreeRun owns one, applies a Change function to it and has its
// Renderer draw the result, while a FloorRun repeats every drawing call through Floor. Both sides
// take their row texts and row positions from the same helpers and constants, so a layout edit in
// Scene needs its twin in Floor::draw. The BM_ functions time each case on its own, and
// ratios_in_turns, which main hands to run_benchmarks_then, times them side by side.
constexpr int kRows = 10;
// In stage units, before scaling: row i starts at 84 + 70 * i, so the last row starts at 714 and
// its 62-high card ends at 776, inside the 800-high screen.
constexpr double kRowTop = 84, kRowPitch = 70;

Picture background_art() {
  std::vector<uint8_t> px(480 * 800 * 4);
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 480; ++x) {
      uint8_t* p = &px[(y * 480 + x) * 4];
      // The channels step up in bands, so the art is not one flat colour. The largest values, at x
      // = 479 and y = 799, are 0x12 + 19, 0x15 + 7 and 0x1C + 15, so none wraps past a byte.
      p[0] = static_cast<uint8_t>(0x12 + y / 40);
      p[1] = static_cast<uint8_t>(0x15 + x / 60);
      p[2] = static_cast<uint8_t>(0x1C + (x + y) / 80);
      p[3] = 255;
    }
  return Picture::from_rgba(480, 800, px.data());
}

std::string row_title(int i, int variant) {
  return "Mall Roadshow " + std::to_string(i + 1) + (variant % 2 ? " · day 2" : " · day 1");
}
// Cycles through seven values as the variant grows: row 4 runs from 34% to 40% and then starts
// again. Consecutive variants always give a different text.
std::string row_percent(int i, int variant) {
  return std::to_string(30 + i + variant % 7) + "%";
}

// Rebuilds the outline from nothing; without the clear, each call would add to the previous ring.
// The loop includes both ends, so 360 degrees makes 361 line_to calls and ends back at the
// starting point (11, 0).
void ring_points(Shape& ring, int degrees) {
  ring.clear();
  ring.line_style(1, theme::kAccent);
  ring.move_to(11, 0);
  for (int a = 0; a <= degrees; ++a) {
    const double r = a * std::numbers::pi / 180;
    ring.line_to(11 * std::cos(r), 11 * std::sin(r));
  }
}

struct Scene {
  Stage stage{bench::app_fallbacks()};
  // These pointers are borrowed: the nodes belong to the tree under the stage, and the Change
  // functions use them to reach a node without searching.
  Container* list = nullptr;
  std::vector<TextBox*> titles, percents;
  std::vector<Shape*> rings;

  explicit Scene(const Picture& art) {
    // The caller keeps its picture, so one artwork can serve several scenes.
    stage.emplace_child<Bitmap>(art.clone());
    auto* header = stage.emplace_child<Container>("header");
    header->emplace_child<Shape>()->fill_rect(0, 0, 480, 72, theme::kSurface);
    auto* title = header->add_child(std::make_unique<TextBox>(
        "Live events", TextFormat{.size = 24, .color = theme::kLightGrey, .bold = true}));
    title->set_auto_size(AutoSize::kLeft);
    title->set_position(16, 20);
    const char* labels[] = {"Live", "Past", "News"};
    for (int i = 0; i < 3; ++i)
      header->emplace_child<Button>(labels[i], labels[i], 84, 44)->set_position(204 + i * 92, 14);
    list = stage.emplace_child<Container>("list");
    for (int i = 0; i < kRows; ++i) {
      auto* row = list->emplace_child<Container>();
      // Only the row is placed on the list; its card, texts and ring use coordinates relative to
      // the row, so moving the row or the list leaves them untouched.
      row->set_y(kRowTop + i * kRowPitch);
      row->emplace_child<Shape>()->fill_round_rect(8, 0, 464, 62, 12, theme::kSurface);
      auto* t = row->add_child(std::make_unique<TextBox>(
          row_title(i, 0), TextFormat{.size = 20, .color = theme::kLightGrey}));
      t->set_auto_size(AutoSize::kLeft);
      t->set_position(24, 16);
      titles.push_back(t);
      auto* ring = row->emplace_child<Shape>();
      ring_points(*ring, 360);
      ring->set_position(420, 31);
      rings.push_back(ring);
      auto* p = row->add_child(std::make_unique<TextBox>(
          row_percent(i, 0), TextFormat{.size = 14, .color = theme::kAccent, .bold = true}));
      p->set_auto_size(AutoSize::kRight);
      p->set_position(398, 22);
      percents.push_back(p);
    }
  }
};

// The same screen with nothing kept between frames.
struct Floor {
  // Built once with the Floor, so a frame's time covers painting the artwork but not generating
  // it.
  Picture art = background_art();

  void draw(cairo_t* cr, double scale, int variant) {
    cairo_save(cr);
    // Set before the artwork becomes the source, so the picture is enlarged along with the shapes
    // and everything below can use the 480 × 800 coordinates.
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, art.surface(), 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, red_of(theme::kSurface), green_of(theme::kSurface),
                         blue_of(theme::kSurface));
    cairo_rectangle(cr, 0, 0, 480, 72);
    cairo_fill(cr);
    bench::text(cr, "Live events", 24, theme::kLightGrey, true, 18, 22);
    const char* labels[] = {"Live", "Past", "News"};
    for (int i = 0; i < 3; ++i) {
      bench::round_rect(cr, 204 + i * 92, 14, 84, 44, 12);
      cairo_set_source_rgb(cr, red_of(theme::kAccent), green_of(theme::kAccent),
                           blue_of(theme::kAccent));
      cairo_fill(cr);
      bench::text(cr, labels[i], 20, theme::kBackground, true, 224 + i * 92, 24);
    }
    for (int i = 0; i < kRows; ++i) {
      const double y = kRowTop + i * kRowPitch;
      bench::round_rect(cr, 8, y, 464, 62, 12);
      cairo_set_source_rgb(cr, red_of(theme::kSurface), green_of(theme::kSurface),
                           blue_of(theme::kSurface));
      cairo_fill(cr);
      bench::text(cr, row_title(i, variant), 20, theme::kLightGrey, false, 26, y + 18);
      bench::text(cr, row_percent(i, variant), 14, theme::kAccent, true, 370, y + 24);
      cairo_move_to(cr, 420 + 11, y + 31);
      for (int a = 0; a <= 360; ++a) {
        const double r = a * std::numbers::pi / 180;
        cairo_line_to(cr, 420 + 11 * std::cos(r), y + 31 + 11 * std::sin(r));
      }
      // Measured in scaled units, so the line is 2 device pixels wide at scale 2.
      cairo_set_line_width(cr, 1);
      cairo_set_source_rgb(cr, red_of(theme::kAccent), green_of(theme::kAccent),
                           blue_of(theme::kAccent));
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  }
};

using bench::Window;

// One way of drawing frames, kept between frames as a window keeps it.
using Change = void (*)(Scene&, int frame);

void one_text(Scene& s, int f) {
  s.percents[4]->set_text(row_percent(4, f));
}
void one_tween(Scene& s, int f) {
  // Slides the fifth row right in half-unit steps, from 0 to 19.5, and jumps back to 0 every 40th
  // frame.
  s.list->child_at(4)->set_x((f % 40) * 0.5);
}
void all_moved(Scene& s, int f) {
  // Moves just the parent of the rows, from 0 up to -99, and returns to 0 every 100th frame.
  s.list->set_y(-(f % 100) * 1.0);
}
void all_changed(Scene& s, int f) {
  for (int i = 0; i < kRows; ++i) {
    s.titles[static_cast<size_t>(i)]->set_text(row_title(i, f));
    s.percents[static_cast<size_t>(i)]->set_text(row_percent(i, f));
    // Alternates between 359 degrees on odd frames and 360 on even ones, so the outline differs
    // from the one drawn before.
    ring_points(*s.rings[static_cast<size_t>(i)], 360 - f % 2);
  }
}

// The window renderer over frames that each apply `change` first.
class TreeRun {
 public:
  TreeRun(double scale, const Picture& art, Change change)
      : win_(scale), scene_(art), change_(change) {
    // The first frame is drawn here, so frame() measures updates to an already drawn screen.
    renderer_.render(scene_.stage, win_.surface, win_.mapping);
  }
  long long frame() {
    // Counts from 1 because the scene was built with variant 0: the first change then already
    // alters the texts.
    change_(scene_, ++frame_);
    renderer_.render(scene_.stage, win_.surface, win_.mapping);
    return renderer_.last_pixels_drawn();
  }

 private:
  Window win_;
  Scene scene_;
  Change change_;
  Renderer renderer_;
  int frame_ = 0;
};

// Bare Cairo + Pango drawing the whole screen every frame.
class FloorRun {
 public:
  explicit FloorRun(double scale) : win_(scale), scale_(scale) {}
  void frame() {
    cairo_t* cr = cairo_create(win_.surface);
    floor_.draw(cr, scale_, ++variant_);
    cairo_destroy(cr);
    // Finishes any pending drawing, so its cost falls within this frame.
    cairo_surface_flush(win_.surface);
  }

 private:
  Window win_;
  double scale_;
  Floor floor_;
  int variant_ = 0;
};

// Building the whole tree and drawing its first frame, as a new screen does.
void from_scratch(const Window& win, const Picture& art) {
  Scene scene(art);
  Renderer renderer;
  renderer.render(scene.stage, win.surface, win.mapping);
}

struct TreeCase {
  const char* name;
  Change change;
};
// The position in this table is the second argument of BM_Tree, so a new entry also needs its
// index in the ArgsProduct list.
constexpr TreeCase kTreeCases[] = {{"one text", one_text},
                                   {"one tween", one_tween},
                                   {"all moved", all_moved},
                                   {"all changed", all_changed}};

void BM_Floor(benchmark::State& state) {
  FloorRun run(static_cast<double>(state.range(0)));
  for (auto _ : state) run.frame();
}

void BM_Tree(benchmark::State& state) {
  const Picture art = background_art();
  const TreeCase& c = kTreeCases[state.range(1)];
  state.SetLabel(c.name);
  TreeRun run(static_cast<double>(state.range(0)), art, c.change);
  long long pixels = 0;
  for (auto _ : state) pixels += run.frame();
  // Average pixels the renderer reports per frame; the lower bound of 1 avoids a division by zero.
  state.counters["px/frame"] =
      static_cast<double>(pixels) / std::max<int64_t>(1, state.iterations());
}

void BM_TreeFromScratch(benchmark::State& state) {
  const Window win(static_cast<double>(state.range(0)));
  const Picture art = background_art();
  for (auto _ : state) from_scratch(win, art);
}

BENCHMARK(BM_Floor)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tree)->ArgsProduct({{1, 2}, {0, 1, 2, 3}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeFromScratch)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Each case against the floor at the same scale, timed in turns.
void ratios_in_turns() {
  // 200 frames: whole periods of every change, so each block does the same work.
  constexpr int kFramesPerBlock = 200, kRounds = 7;
  const Picture art = background_art();
  std::printf(
      "\nmedian frame (us) and ratio to bare Cairo + Pango at the same scale, "
      "%d turns of %d frames\n",
      kRounds, kFramesPerBlock);
  for (const double scale : {1.0, 2.0}) {
    FloorRun floor(scale);
    // Held by pointer so that each TreeRun keeps its address while the vector grows; the lambdas
    // below store that address.
    std::vector<std::unique_ptr<TreeRun>> trees;
    // The floor must come first, since ms[0] is the divisor for every ratio.
    std::vector<std::function<void()>> cases{[&] { floor.frame(); }};
    for (const TreeCase& c : kTreeCases) {
      trees.push_back(std::make_unique<TreeRun>(scale, art, c.change));
      cases.emplace_back([run = trees.back().get()] { run->frame(); });
    }
    const Window win(scale);
    cases.emplace_back([&] { from_scratch(win, art); });
    const std::vector<double> ms = bench::ms_in_turns(cases, kFramesPerBlock, kRounds);
    std::printf("  scale %.0f: %-14s %10.1f\n", scale, "floor", ms[0] * 1000);
    for (size_t i = 1; i < ms.size(); ++i) {
      // Results follow the order of the cases: 1 to 4 are the table's entries 0 to 3, and 5 is the
      // from-scratch case added last.
      const char* name = i <= std::size(kTreeCases) ? kTreeCases[i - 1].name : "from scratch";
      std::printf("  scale %.0f: %-14s %10.1f  %6.3f\n", scale, name, ms[i] * 1000, ms[i] / ms[0]);
    }
  }
}

}  // namespace
}  // namespace kestrum

int main(int argc, char** argv) {
  return kestrum::bench::run_benchmarks_then(argc, argv, kestrum::ratios_in_turns);
}
