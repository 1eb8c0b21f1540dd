/*
 * Times a listing of 500 projects in the explorer: loading it from its XML answer, drawing one
 * progress ring, and scrolling the loaded list frame by frame. A bare pugixml parse with one Cairo
 * ring per record runs on the same feed as a yardstick for the load. The app benchmarks share a
 * fixture that signs in and sets the overview's state, after which each load sends a request and
 * completes it from the feed in memory.
 */
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <numbers>
#include <pugixml.hpp>
#include <string>

#include "bare_drawing.h"
#include "explorer/explorer.h"
#include "explorer/kpi_ring.h"
#include "platform/display/renderer.h"
#include "platform/display/shape.h"
#include "platform/display/text_box.h"
#include "scroll_frames.h"
#include "shell/app_shell.h"
#include "test_platform.h"

namespace {

using namespace kestrum;
constexpr int kProjects = 500;

// Built on the first call and kept, so both load benchmarks read the same bytes.
const std::string& project_feed() {
  static const std::string feed = [] {
    std::string xml = "<records>";
    for (int i = 0; i < kProjects; ++i) {
      const std::string n = std::to_string(i);
      // The escaped ampersand makes the parser decode an entity in each title. The actual count
      // runs from 0 to 129 against a target of 120, so some projects pass 100 %.
      xml += "<record><players_id>p" + n + "</players_id><projectid>" + n +
             "</projectid><titlename>Mall &amp; Co stand " + n +
             "</titlename><date_time>25 Dec 2026 09:00</date_time><actual>" +
             std::to_string(i % 130) +
             "</actual><kpi>120</kpi><crew>Ann Lee,Bo Tan</crew><moderator>Dana Koh</moderator>"
             "<checkin_mode>1</checkin_mode></record>";
    }
    return xml + "</records>";
  }();
  return feed;
}

// The explorer on the test platform, on a day's project list.
struct ExplorerOnAProjectList {
  kestrum::testing::TestPlatform device;
  AppShell shell{device.platform, device.stage};
  ExplorerOnAProjectList() {
    shell.set_content_factory(Screen::kExplorer, make_explorer);
    shell.writedata("ANNA", "username");
    shell.writedata("7", "idnum");
    shell.show_screen(Screen::kExplorer);
    device.answer("master_list.php", "<records/>");
    device.advance(600);
    // The overview's state is set directly here, with no taps to reach the list.
    overview().master_id = "m1";
    overview().date_id = "d1";
    overview().currentpage = 2;
    explorer().header().master_list().set_visible(false);
  }
  // The cast is unchecked: it holds only once show_screen has put up the content make_explorer
  // built.
  Explorer& explorer() { return *static_cast<Explorer*>(shell.screen_content()); }
  Overview& overview() { return explorer().overview(); }
  // One listing request and its answer: parse, entries, rows, rings.
  void load() {
    overview().live();
    // Answers the latest request, so live() has to send it first.
    device.http.complete_last(project_feed());
  }
};

void BM_FileLoaded500Projects(benchmark::State& state) {
  ExplorerOnAProjectList app;
  for (auto _ : state) {
    app.load();
    benchmark::DoNotOptimize(app.overview().holderArray().size());
  }
}
BENCHMARK(BM_FileLoaded500Projects)->Unit(benchmark::kMillisecond);

void BM_BareParseAnd500CairoRings(benchmark::State& state) {
  const std::string& feed = project_feed();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 24);
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(feed.data(), feed.size());
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 1);
    int i = 0;
    for (pugi::xml_node record : doc.first_child().children()) {
      const double p = std::round(record.child("actual").text().as_double() * 100 / 120);
      cairo_new_path(cr);
      cairo_move_to(cr, 23, 12);
      // One line segment per degree, 3.6 degrees to the percent: an actual of 100 gives 83 %, so
      // the last degree is 298. An actual of 129 gives 108 %, which the 360 limit stops at a full
      // circle.
      for (int a = 0; a <= 360 && 10.0 * a <= 36.0 * p; ++a) {
        const double r = a * std::numbers::pi / 180;
        cairo_line_to(cr, 12 + 11 * std::cos(r), 12 + 11 * std::sin(r));
      }
      cairo_stroke(cr);
      ++i;
    }
    cairo_destroy(cr);
    benchmark::DoNotOptimize(i);
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_BareParseAnd500CairoRings)->Unit(benchmark::kMillisecond);

void BM_OneRing(benchmark::State& state) {
  const bench::AppFontsOffStage fonts;
  Shape circle;
  TextBox percent;
  for (auto _ : state) kpi_ring::draw(circle, percent, 7, 7);
}
BENCHMARK(BM_OneRing);

// One frame of the 500-project listing while it scrolls: the scroller moves the window,
// the renderer draws what changed.
void BM_ScrollTheListingFrame(benchmark::State& state) {
  ExplorerOnAProjectList app;
  app.load();
  // The clock moves on before the timing starts, so these 600 ms stay out of the frames.
  app.device.advance(600);
  TouchScroller& scroller = *app.explorer().scroller();
  bench::render_while_scrolling(state, app.device.stage, scroller);
}
BENCHMARK(BM_ScrollTheListingFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
