// Scrolling 500 row-like nodes (a card, two texts, a 361-segment ring and its percentage)
// through the display tree's scroll window with the window renderer, at scale 1 and 2,
// next to bare Cairo + Pango drawing only the rows in view from scratch every frame (the
// floor). Each frame moves the list by 7 stage pixels, as a steady drag does.
//
// Then the scroller at rest after a fling on the real clock: how long the fling ran, how
// many frames it took, and the CPU used in the second after it stopped (it should be none).
//
// The ratio of tree to floor is timed in turns (a block of each, again and again; medians),
// so a busy machine slows both alike.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "bare_drawing.h"
#include "platform/clock.h"
#include "platform/display/display.h"
#include "platform/loop.h"
#include "platform/scroll/touch_scroller.h"
#include "row_list.h"

namespace kestrum {
namespace {

using test_support::RowList;

constexpr int kRows = 500;
constexpr double kHeader = 84, kTop = kHeader + 8;
constexpr double kStep = 7;

using bench::Window;

// The list in the display tree under an opaque header.
struct TreeScene {
  Stage stage{bench::app_fallbacks()};
  Container* content = stage.emplace_child<Container>("content");
  RowList list{*content, kRows, kTop};
  double range;

  TreeScene() {
    auto* header = stage.emplace_child<Container>("header");
    header->emplace_child<Shape>()->fill_rect(0, 0, 480, kHeader, theme::kSurface);
    auto* t = header->add_child(std::make_unique<TextBox>(
        "Live events", TextFormat{.size = 24, .color = theme::kLightGrey, .bold = true}));
    t->set_auto_size(AutoSize::kLeft);
    t->set_position(20, 14);
    content->set_scroll_window(Rect{0, 0, 480, 800});
    range = content->local_bounds().bottom() - 800;
  }
};

// The same screen drawn straight: the header and the rows that show, nothing kept.
struct Floor {
  static void row(cairo_t* cr, int i, double y) {
    const double r = 12, x = 8, w = 464, h = RowList::kCardHeight;
    bench::round_rect(cr, x, y, w, h, r);
    bench::set_source(cr, theme::kSurface);
    cairo_fill(cr);
    bench::text(cr, RowList::title(i), 20, theme::kLightGrey, false, 26, y + 14);
    bench::text(cr, RowList::caption(i), 15, theme::kMidGrey, false, 26, y + 44);
    bench::text(cr, std::to_string(RowList::percent(i)) + "%", 14, theme::kAccent, true, 416,
                y + 28, true);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 436, y + 36, 11, 0, 2 * std::numbers::pi);
    bench::set_source(cr, theme::kDarkGrey);
    cairo_stroke(cr);
    const int reach = RowList::percent(i) * 360 / 100;
    cairo_move_to(cr, 436 + 11, y + 36);
    for (int a = 0; a <= 360; ++a) {
      const double t = std::min(a, reach) * std::numbers::pi / 180;
      cairo_line_to(cr, 436 + 11 * std::cos(t), y + 36 + 11 * std::sin(t));
    }
    bench::set_source(cr, theme::kAccent);
    cairo_stroke(cr);
  }

  static void draw(cairo_t* cr, double scale, double offset) {
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    bench::set_source(cr, theme::kBackground);
    cairo_paint(cr);
    const int first = std::max(0, static_cast<int>((offset - kTop) / RowList::kPitch));
    for (int i = first; i < kRows; ++i) {
      const double y = kTop + i * RowList::kPitch - offset;
      if (y >= 800) break;
      if (y + RowList::kCardHeight <= kHeader) continue;
      row(cr, i, y);
    }
    bench::set_source(cr, theme::kSurface);
    cairo_rectangle(cr, 0, 0, 480, kHeader);
    cairo_fill(cr);
    bench::text(cr, "Live events", 24, theme::kLightGrey, true, 20, 16);
    cairo_restore(cr);
  }
};

// One frame each, as a drag makes them: the offset walks down the list and back.
struct Walk {
  double range;
  double offset = 0, dir = 1;
  double next() {
    offset += dir * kStep;
    if (offset > range || offset < 0) {
      dir = -dir;
      offset += 2 * dir * kStep;
    }
    return offset;
  }
};

struct TreeRun {
  explicit TreeRun(double scale) : win(scale) {
    renderer.render(scene.stage, win.surface, win.mapping);
  }
  void frame() {
    scene.content->set_scroll_y(walk.next());
    renderer.render(scene.stage, win.surface, win.mapping);
  }
  Window win;
  TreeScene scene;
  Renderer renderer;
  Walk walk{scene.range};
};

struct FloorRun {
  explicit FloorRun(double s) : win(s), scale(s) {}
  void frame() {
    cairo_t* cr = cairo_create(win.surface);
    Floor::draw(cr, scale, walk.next());
    cairo_destroy(cr);
    cairo_surface_flush(win.surface);
  }
  Window win;
  double scale;
  Walk walk{TreeScene().range};
};

double scale_of(const benchmark::State& state) {
  return static_cast<double>(state.range(0));
}

void BM_ScrollTree(benchmark::State& state) {
  TreeRun run(scale_of(state));
  for (auto _ : state) run.frame();
}
BENCHMARK(BM_ScrollTree)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ScrollFloor(benchmark::State& state) {
  FloorRun run(scale_of(state));
  for (auto _ : state) run.frame();
}
BENCHMARK(BM_ScrollFloor)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

template <class Run>
double block_ms(Run& run, int frames) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) run.frame();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
         frames;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void ratio_in_turns() {
  std::printf("\nscrolling %d rows, per frame (median of 7 turns of 40 frames each):\n", kRows);
  for (const double scale : {1.0, 2.0}) {
    TreeRun tree(scale);
    FloorRun floor(scale);
    std::vector<double> t, f;
    for (int turn = 0; turn < 7; ++turn) {
      t.push_back(block_ms(tree, 40));
      f.push_back(block_ms(floor, 40));
    }
    const double tm = median(t), fm = median(f);
    std::printf("  scale %.0f: tree %.2f ms, bare Cairo (rows in view only) %.2f ms, ratio %.2f\n",
                scale, tm, fm, tm / fm);
  }
}

double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A real throw on the real clock, with a window renderer drawing every frame the loop runs.
void rest_after_fling() {
  SystemClock clock;
  Loop loop(clock);
  TreeScene scene;
  Window win(1);
  Renderer renderer;
  TouchScroller scroller(loop, scene.stage, {0, 0, 480, 800});
  scroller.attach(*scene.content);
  int frames = 0;
  scene.stage.on_changed().add({&frames, nullptr}, [&] { ++frames; });
  auto draw = [&] {
    if (scene.stage.needs_redraw()) renderer.render(scene.stage, win.surface, win.mapping);
  };
  draw();
  frames = 0;
  scene.stage.press(240, 700);
  for (int i = 1; i <= 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    scene.stage.move(240, 700 - i * 40);
    draw();
  }
  scene.stage.release(240, 380);
  const int64_t t0 = clock.monotonic_ms();
  while (scroller.moving()) {
    const auto next = loop.next_due_ms();
    if (next && *next > loop.now_ms()) loop.wait_for_post(*next - loop.now_ms());
    loop.run_due();
    draw();
  }
  const int64_t fling_ms = clock.monotonic_ms() - t0;
  const double before = cpu_ms();
  const auto wall0 = std::chrono::steady_clock::now();
  // Idle as the desktop loop is: nothing due, so it only waits for posted work.
  bool idle = !loop.next_due_ms().has_value();
  loop.wait_for_post(1000);
  loop.run_due();
  draw();
  const double cpu = cpu_ms() - before;
  const double wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
  std::printf(
      "\nafter a throw of 2500 px/s: the fling ran %lld ms over %d frames, offset %.0f of %.0f;\n"
      "  at rest: %s, %.2f ms CPU in %.0f ms\n",
      static_cast<long long>(fling_ms), frames, scroller.offset(), scroller.max_offset(),
      idle ? "nothing scheduled" : "STILL SCHEDULED", cpu, wall);
}

}  // namespace
}  // namespace kestrum

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kestrum::ratio_in_turns();
  kestrum::rest_after_fling();
  return 0;
}
