// A busy 480 × 800 screen (full-screen background artwork, a header with three buttons, ten
// rows each with two texts and a 361-segment ring) drawn by the display tree's window
// renderer, next to bare Cairo + Pango drawing the same screen from scratch every frame
// (the floor). Prints the medians and each one's ratio to the floor at the same scale.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>

#include "bare_drawing.h"
#include "platform/display/display.h"

namespace kestrum {
namespace {

constexpr int kRows = 10;
constexpr double kRowTop = 84, kRowPitch = 70;

Picture background_art() {
  std::vector<uint8_t> px(480 * 800 * 4);
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 480; ++x) {
      uint8_t* p = &px[(y * 480 + x) * 4];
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
std::string row_percent(int i, int variant) {
  return std::to_string(30 + i + variant % 7) + "%";
}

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
  Stage stage;
  Container* list = nullptr;
  std::vector<TextBox*> titles, percents;
  std::vector<Shape*> rings;

  explicit Scene(const Picture& art) {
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
  Picture art = background_art();

  void draw(cairo_t* cr, double scale, int variant) {
    cairo_save(cr);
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
      cairo_set_line_width(cr, 1);
      cairo_set_source_rgb(cr, red_of(theme::kAccent), green_of(theme::kAccent),
                           blue_of(theme::kAccent));
      cairo_stroke(cr);
    }
    cairo_restore(cr);
  }
};

using bench::Window;

double scale_of(const benchmark::State& state) {
  return static_cast<double>(state.range(0));
}

void BM_Floor(benchmark::State& state) {
  Window win(scale_of(state));
  Floor floor;
  int variant = 0;
  for (auto _ : state) {
    cairo_t* cr = cairo_create(win.surface);
    floor.draw(cr, scale_of(state), ++variant);
    cairo_destroy(cr);
    cairo_surface_flush(win.surface);
  }
}

// Runs the window renderer over frames that each apply `change` first.
template <class Change>
void run_tree(benchmark::State& state, Change change) {
  Window win(scale_of(state));
  const Picture art = background_art();
  Scene scene(art);
  Renderer renderer;
  renderer.render(scene.stage, win.surface, win.mapping);
  int frame = 0;
  long long pixels = 0;
  for (auto _ : state) {
    change(scene, ++frame);
    renderer.render(scene.stage, win.surface, win.mapping);
    pixels += renderer.last_pixels_drawn();
  }
  state.counters["px/frame"] =
      static_cast<double>(pixels) / std::max<int64_t>(1, state.iterations());
}

void BM_TreeOneText(benchmark::State& state) {
  run_tree(state, [](Scene& s, int f) { s.percents[4]->set_text(row_percent(4, f)); });
}

void BM_TreeOneTween(benchmark::State& state) {
  run_tree(state, [](Scene& s, int f) { s.list->child_at(4)->set_x((f % 40) * 0.5); });
}

void BM_TreeAllMoved(benchmark::State& state) {
  run_tree(state, [](Scene& s, int f) { s.list->set_y(-(f % 100) * 1.0); });
}

void BM_TreeAllChanged(benchmark::State& state) {
  run_tree(state, [](Scene& s, int f) {
    for (int i = 0; i < kRows; ++i) {
      s.titles[static_cast<size_t>(i)]->set_text(row_title(i, f));
      s.percents[static_cast<size_t>(i)]->set_text(row_percent(i, f));
      ring_points(*s.rings[static_cast<size_t>(i)], 360 - f % 2);
    }
  });
}

void BM_TreeFromScratch(benchmark::State& state) {
  // Building the whole tree and drawing its first frame, as a new screen does.
  Window win(scale_of(state));
  const Picture art = background_art();
  for (auto _ : state) {
    Scene scene(art);
    Renderer renderer;
    renderer.render(scene.stage, win.surface, win.mapping);
  }
}

#define RENDER_BENCH(fn)              \
  BENCHMARK(fn)                       \
      ->Arg(1)                        \
      ->Arg(2)                        \
      ->Unit(benchmark::kMicrosecond) \
      ->Repetitions(7)                \
      ->ReportAggregatesOnly(true)
RENDER_BENCH(BM_Floor);
RENDER_BENCH(BM_TreeOneText);
RENDER_BENCH(BM_TreeOneTween);
RENDER_BENCH(BM_TreeAllMoved);
RENDER_BENCH(BM_TreeAllChanged);
RENDER_BENCH(BM_TreeFromScratch);

// Keeps the medians so the summary can put each next to the floor.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.aggregate_name == "median") {
        std::string name = r.run_name.function_name + "/" + r.run_name.args;
        medians_[name] = r.GetAdjustedRealTime();
      }
  }
  void summary() const {
    std::printf("\nmedian frame (us) and ratio to bare Cairo + Pango at the same scale\n");
    for (const char* scale : {"1", "2"}) {
      const auto floor = medians_.find(std::string("BM_Floor/") + scale);
      if (floor == medians_.end()) continue;
      for (const auto& [name, us] : medians_) {
        if (name.substr(name.rfind('/') + 1) != scale) continue;
        std::printf("  %-28s %10.1f  %6.3f\n", name.c_str(), us, us / floor->second);
      }
    }
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace
}  // namespace kestrum

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kestrum::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.summary();
  benchmark::Shutdown();
  return 0;
}
