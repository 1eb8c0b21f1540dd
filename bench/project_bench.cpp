#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "bare_drawing.h"
#include "explorer/explorer.h"
#include "explorer_on_a_project.h"
#include "platform/display/renderer.h"
#include "scroll_frames.h"
#include "shell/app_shell.h"
#include "test_platform.h"

namespace {

using namespace kestrum;
constexpr int kCrew = 40;
constexpr size_t kDescriptionLength = 2000;

std::string crew_text() {
  std::string crew;
  for (int i = 0; i < kCrew; ++i) {
    if (i > 0) crew += ",";
    crew += "Member Number" + std::to_string(i);
  }
  return crew;
}

std::string description_text() {
  std::string text;
  while (text.size() < kDescriptionLength)
    text += "Hand out samples by the food hall and log the stock. ";
  text.resize(kDescriptionLength);
  return text;
}

protocol::ListingRecord big_project() {
  protocol::ListingRecord r;
  r.projectid = "p1";
  r.titlename = "Grand Central Farmers' Market Weekend Tasting Pavilion";
  r.date_time = "25 Dec 2026 09:00";
  r.enddate = "27 Dec 2026 21:00";
  r.actual = 95;
  r.kpi = 250;
  r.address = "Eastgate Shopping Centre, Ground Floor, 5 East Gate";
  r.google_map = "https://maps.example/?q=eastgate";
  r.crew = crew_text();
  r.moderator = "Maya Santos & Ravi Kumar";
  r.checkin = "08:00 AM";
  r.checkin_mode = "1";
  r.description = description_text();
  return r;
}

// The explorer on a day's project list holding the big project.
struct ExplorerWithABigProject : bench::ExplorerOnAProject {
  ExplorerWithABigProject() : ExplorerOnAProject(big_project(), make_explorer) {}
};

void BM_InnerFortyCrewLongDescription(benchmark::State& state) {
  ExplorerWithABigProject app;
  for (auto _ : state) {
    app.overview().inner_(0);
    benchmark::DoNotOptimize(app.overview().currentHeight);
  }
}
BENCHMARK(BM_InnerFortyCrewLongDescription)->Unit(benchmark::kMillisecond);

// The floor: the page's texts laid out once each with bare Pango at their widths, nothing
// kept, nothing else built.
void BM_BarePangoSameTexts(benchmark::State& state) {
  const protocol::ListingRecord r = big_project();
  std::vector<std::pair<std::string, int>> texts = {
      {r.titlename, 432},
      {"Operations KPI target 95 / 250 \nModerator by " + r.moderator, 328},
      {"Daily Check In Attendance\n" + r.checkin + " Sharp.", 292},
      {"Photos\nBe sure to take photos during the operations.", 432},
      {"Crew members, Who's coming.", 432},
      {"KPI Target 95 / 250\n" + r.description + ".", 432},
      {"Address\n" + r.address, 432}};
  for (int i = 0; i < kCrew; ++i) texts.emplace_back("Member Number" + std::to_string(i), 90);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(surface);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, bench::kAppFamilies);
  pango_font_description_set_absolute_size(font, 20 * PANGO_SCALE);
  for (auto _ : state) {
    int total = 0;
    for (const auto& [text, width] : texts) {
      PangoLayout* layout = pango_cairo_create_layout(cr);
      pango_layout_set_font_description(layout, font);
      pango_layout_set_width(layout, width * PANGO_SCALE);
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
      pango_layout_set_text(layout, text.c_str(), -1);
      int w = 0, h = 0;
      pango_layout_get_pixel_size(layout, &w, &h);
      total += h;
      g_object_unref(layout);
    }
    benchmark::DoNotOptimize(total);
  }
  pango_font_description_free(font);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_BarePangoSameTexts)->Unit(benchmark::kMillisecond);

// One frame of that page while it scrolls.
void BM_ScrollTheProjectPageFrame(benchmark::State& state) {
  ExplorerWithABigProject app;
  app.overview().inner_(0);
  app.device.advance(600);
  TouchScroller& scroller = *app.explorer().scroller();
  bench::render_while_scrolling(state, app.device.stage, scroller);
}
BENCHMARK(BM_ScrollTheProjectPageFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
