// The daily report's top while its chart grows: the page's chart of 12 bars (axes, bars,
// value labels, legend) and its header (title, dates, the four figure lines, the KPI ring)
// on the records page, one frame per iteration with every bar at the next step of its
// ease-out, drawn by the display tree's window renderer; next to bare Cairo + Pango drawing
// the same rectangles and texts from scratch every frame (the floor), at scale 1 and 2, the
// two timed in turns. Then the sales and stock page built from a 30-day feed of about 500
// rows (request, tear-down of the page before, reading the feed, the blocks and their rows),
// next to reading the same feed alone.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bare_drawing.h"
#include "bench_main.h"
#include "explorer/explorer.h"
#include "explorer/kpi_ring.h"
#include "explorer/project_row.h"
#include "in_turns.h"
#include "platform/display/renderer.h"
#include "platform/display/shape.h"
#include "platform/display/text_box.h"
#include "platform/ease.h"
#include "protocol/day_report_record.h"
#include "records/graph.h"
#include "records/records_pages.h"
#include "records/report_header.h"
#include "records/report_page.h"
#include "shell/app_shell.h"
#include "test_platform.h"

namespace kestrum {
namespace {

constexpr std::string_view kBase = "http://bench.test";
constexpr int kBars = 12;
constexpr double kBarWidth = 17;  // 12 bars, 10 apart, inside the axes
// Where the records page stands on the stage.
constexpr double kPageTop = 80;
constexpr Rgb kRingTrack = 0x1C212B;

double bar_value(int i) {
  return 20 + (i * 37) % 80;
}

std::string chart_feed() {
  std::string feed =
      "<graph><series width=\"" + std::to_string(static_cast<int>(kBarWidth)) + "\">";
  for (int i = 0; i < kBars; ++i) {
    const uint32_t colour = 0x2EC4B6 + 0x1F3A05 * static_cast<uint32_t>(i);
    feed += "<bar value=\"" + std::to_string(static_cast<int>(bar_value(i))) + "\" color=\"" +
            std::to_string(colour & 0xFFFFFF) + "\" name=\"Flavour " + std::to_string(i + 1) +
            "\"/>";
  }
  return feed + "</series></graph>";
}

protocol::ListingRecord report_project() {
  protocol::ListingRecord r;
  r.projectid = "5";
  r.titlename = "Central Station Concourse";
  r.date_time = "24 Dec 2026 07:00";
  r.enddate = "26 Dec 2026 19:00";
  r.actual = 192;
  r.kpi = 600;
  r.moderator = "Maya Santos";
  return r;
}

// The chart's time through its growth for frame `f`: round and round its middle half.
double grow_time(int f) {
  return 0.25 + 0.5 * (f % 30) / 30.0;
}

// The report's top as the page builds it, the chart's answer in and its bars growing.
struct ReportTop {
  testing::TestPlatform device;
  Graph* chart = nullptr;
  ReportInner* header = nullptr;
  std::vector<double> final_scale;

  ReportTop() {
    device.stage.emplace_child<Shape>()->fill_rect(0, 0, 480, 800, theme::kBackground);
    auto* page = device.stage.emplace_child<Container>("checkinRecord_inter");
    page->set_y(kPageTop);
    chart = page->add_child(std::make_unique<Graph>(device.platform, kBase, "5"));
    chart->set_position(ReportPage::kChartX, ReportPage::kChartY);
    header = page->add_child(std::make_unique<ReportInner>());
    header->set_x(ReportPage::kHeaderX);
    ProjectRow row;
    row.record = report_project();
    header->fill_titles(row);
    header->fill_Moderator(row);
    header->Moderator->set_y(page->local_bounds().bottom() + ReportInner::kModeratorGap);
    header->draw_ring(row);
    header->circle->set_y(page->local_bounds().bottom());
    device.answer("graph.php", chart_feed());
    device.advance(0);
    if (chart->arrayBar.size() != kBars) std::abort();  // the feed above has them all
    for (int i = 0; i < kBars; ++i) final_scale.push_back(bar_value(i) / chart->highest());
  }
  // Every bar where its tween puts it at `t` seconds.
  void grow(double t) {
    for (size_t i = 0; i < final_scale.size(); ++i)
      chart->arrayBar[i]->set_scale_y(
          ease_value(Ease::kStrongOut, t, 0, final_scale[i], Graph::kGrowSeconds));
  }
};

// The app's fonts, for naming the faces bare Pango is given.
TextSetup& app_fonts() {
  static TextSetup setup(bench::app_fallbacks());
  return setup;
}

// A text box's text drawn with bare Pango: `family` at `size`, wrapped and aligned in
// `width` when that is given.
void box_text(cairo_t* cr, const std::string& s, bool markup, const char* family, double size,
              Rgb color, bool bold, double x, double y, double width = 0,
              PangoAlignment align = PANGO_ALIGN_LEFT) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, app_fonts().resolve_families(family).c_str());
  pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  if (width > 0) {
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_alignment(layout, align);
  }
  if (markup) {
    // Markup sizes are points: at 72 dpi a point is a stage pixel, as the display has it.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout), 72);
    pango_layout_context_changed(layout);
    pango_layout_set_markup(layout, s.c_str(), -1);
  } else {
    pango_layout_set_text(layout, s.c_str(), -1);
  }
  bench::set_source(cr, color);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

// What the floor draws: the texts and figures the scene shows, read from it once.
struct TopTexts {
  std::vector<std::string> values, names;
  std::vector<double> label_y;
  std::vector<Rgb> colours;
  std::string title, dates, moderator, percent;
  double moderator_y = 0, circle_y = 0;
  int ring_degrees = 0;

  explicit TopTexts(const ReportTop& top) {
    for (int i = 0; i < kBars; ++i) {
      values.push_back(top.chart->arrayVal[i]->text());
      label_y.push_back(top.chart->arrayVal[i]->y());
      names.push_back(top.chart->arrayNames[i]->text());
      colours.push_back(top.chart->arrayColor[i]->commands().front().color);
    }
    title = top.header->TitleName->text();
    dates = top.header->date_time->text();
    moderator = top.header->Moderator->source();
    moderator_y = top.header->Moderator->y();
    circle_y = top.header->circle->y();
    percent = top.header->percent_stage->text();
    ring_degrees = kpi_ring::last_degree(kpi_ring::percentage(192, 600));
  }
};

// The same top with nothing kept between frames.
void draw_floor(cairo_t* cr, double scale, const TopTexts& s, const std::vector<double>& heights) {
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  bench::set_source(cr, theme::kBackground);
  cairo_paint(cr);
  const double cx = ReportPage::kChartX, cy = kPageTop + ReportPage::kChartY;
  cairo_move_to(cr, cx + 30, cy + 30);
  cairo_line_to(cr, cx + 30, cy + Graph::kBaseLine);
  cairo_line_to(cr, cx + 370, cy + Graph::kBaseLine);
  cairo_set_line_width(cr, 1);
  bench::set_source(cr, theme::kDarkGrey);
  cairo_stroke(cr);
  for (int i = 0; i < kBars; ++i) {
    const double left = cx + 40 + (kBarWidth + 10) * i;
    const double h = heights[static_cast<size_t>(i)];
    cairo_rectangle(cr, left, cy + Graph::kBaseLine - h, kBarWidth, h);
    bench::set_source(cr, s.colours[static_cast<size_t>(i)]);
    cairo_fill(cr);
    box_text(cr, s.values[static_cast<size_t>(i)], false, "Helvetica", 12, 0xF0F0F0, false,
             left - 2, cy + s.label_y[static_cast<size_t>(i)], kBarWidth, PANGO_ALIGN_CENTER);
    cairo_rectangle(cr, cx + 240, cy + 33 + 20 * i, 10, 10);
    bench::set_source(cr, s.colours[static_cast<size_t>(i)]);
    cairo_fill(cr);
    box_text(cr, s.names[static_cast<size_t>(i)], false, "Helvetica", 12, 0xF0F0F0, false, cx + 255,
             cy + 30 + 20 * i);
  }
  const double hx = ReportPage::kHeaderX, hy = kPageTop;
  cairo_rectangle(cr, hx, hy, 40, 2);
  bench::set_source(cr, theme::kAccent);
  cairo_fill(cr);
  box_text(cr, s.title, false, "Agenda", 16, theme::kLightGrey, true, hx, hy + 140);
  box_text(cr, s.dates, false, "Agenda", 13, theme::kMidGrey, false, hx, hy + 160);
  box_text(cr, s.moderator, true, "Agenda", 20, theme::kLightGrey, false, hx, hy + s.moderator_y,
           300);
  const double rx = hx + 310, ry = hy + s.circle_y;
  cairo_new_sub_path(cr);
  cairo_arc(cr, rx, ry, kpi_ring::kRadius, 0, 2 * std::numbers::pi);
  bench::set_source(cr, kRingTrack);
  cairo_stroke(cr);
  cairo_move_to(cr, rx + kpi_ring::kRadius, ry);
  for (int a = 1; a <= s.ring_degrees; ++a) {
    const double r = a * std::numbers::pi / 180;
    cairo_line_to(cr, rx + kpi_ring::kRadius * std::cos(r), ry + kpi_ring::kRadius * std::sin(r));
  }
  bench::set_source(cr, theme::kAccent);
  cairo_stroke(cr);
  box_text(cr, s.percent, false, "Agenda", 12, theme::kLightGrey, false, rx + 17, ry - 8);
  cairo_restore(cr);
}

// The window renderer over the growing chart; `whole` redraws the whole window each frame
// instead of what changed.
class TreeRun {
 public:
  TreeRun(double scale, bool whole) : win_(scale), whole_(whole) {
    top_.grow(grow_time(0));
    renderer_.render(top_.device.stage, win_.surface, win_.mapping);
  }
  void frame() {
    top_.grow(grow_time(++frame_));
    if (whole_) renderer_.reset();
    renderer_.render(top_.device.stage, win_.surface, win_.mapping);
  }
  const ReportTop& top() const { return top_; }

 private:
  bench::Window win_;
  ReportTop top_;
  Renderer renderer_;
  bool whole_;
  int frame_ = 0;
};

class FloorRun {
 public:
  FloorRun(double scale, const ReportTop& top) : win_(scale), scale_(scale), texts_(top) {
    for (int i = 0; i < kBars; ++i) final_height_.push_back(top.final_scale[i] * 200);
  }
  void frame() {
    const double t = grow_time(++frame_);
    std::vector<double> heights;
    for (double h : final_height_)
      heights.push_back(ease_value(Ease::kStrongOut, t, 0, h, Graph::kGrowSeconds));
    cairo_t* cr = cairo_create(win_.surface);
    draw_floor(cr, scale_, texts_, heights);
    cairo_destroy(cr);
    cairo_surface_flush(win_.surface);
  }

 private:
  bench::Window win_;
  double scale_;
  TopTexts texts_;
  std::vector<double> final_height_;
  int frame_ = 0;
};

void BM_ReportTopFrame(benchmark::State& state) {
  TreeRun run(static_cast<double>(state.range(0)), state.range(1) != 0);
  state.SetLabel(state.range(1) != 0 ? "whole window" : "what changed");
  for (auto _ : state) run.frame();
}
BENCHMARK(BM_ReportTopFrame)->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_ReportTopFloor(benchmark::State& state) {
  const ReportTop top;
  FloorRun run(static_cast<double>(state.range(0)), top);
  for (auto _ : state) run.frame();
}
BENCHMARK(BM_ReportTopFloor)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// ---- the sales and stock page -------------------------------------------------------

constexpr int kDays = 30;
const char* const kProducts[] = {"Granola Bar", "Oat Crunch", "Berry Mix", "Honey Clusters",
                                 "Nut Bites"};
const char* const kGroups[] = {"Students", "Commuters", "Families"};

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
  return out;
}

// 30 days of five stock items and three race groups: 17 rows a day, 510 in all.
std::string sales_feed() {
  std::vector<std::string> names(std::begin(kProducts), std::end(kProducts));
  std::vector<std::string> groups(std::begin(kGroups), std::end(kGroups));
  std::string feed = "<report>";
  for (int d = 0; d < kDays; ++d) {
    std::vector<std::string> opening, closing, maxima, race;
    for (size_t i = 0; i < names.size(); ++i) {
      opening.push_back(std::to_string(80 + (d * 7 + static_cast<int>(i) * 13) % 60));
      closing.push_back(std::to_string(10 + (d * 5 + static_cast<int>(i) * 11) % 40));
      maxima.push_back("200");
    }
    for (size_t i = 0; i < groups.size(); ++i)
      race.push_back(std::to_string((d + static_cast<int>(i) * 20) % 60));
    const std::string day = std::to_string(d + 1);
    feed += "<day><days>Day " + day + "</days><dates>" + day + " Nov</dates><date_>2026-11-" +
            (d < 9 ? "0" : "") + day + "</date_><sales_name>" + joined(names) +
            "</sales_name><sales_quantity>" + joined(opening) + "</sales_quantity><sku_name>" +
            joined(names) + "</sku_name><sku_quantity>" + joined(closing) +
            "</sku_quantity><sku_max_quantity>" + joined(maxima) +
            "</sku_max_quantity><pax_name>Pax engaged</pax_name><pax_quantity>" +
            std::to_string(100 + d) +
            "</pax_quantity><race_title>Audience mix (%)</race_title><race_name>" + joined(groups) +
            "</race_name><race_quantity>" + joined(race) +
            "</race_quantity><reject_name>Samples turned down</reject_name><reject_quantity>" +
            std::to_string(d % 9) +
            "</reject_quantity><competitor_promotion_name>Competitor promotions"
            "</competitor_promotion_name><competitor_promotion>Two for one at the kiosk"
            "</competitor_promotion><remarks_name>Remarks and feedback</remarks_name><remarks>"
            "Busy morning, quiet after lunch.</remarks></day>";
  }
  return feed + "</report>";
}

// The explorer signed in as a moderator on a project page, the records pages plugged in.
struct SalesPageApp {
  testing::TestPlatform device;
  AppShell shell{device.platform, device.stage, ShellSettings{.base_url = std::string(kBase)}};
  const std::string feed = sales_feed();

  SalesPageApp() {
    shell.set_content_factory(Screen::kExplorer,
                              explorer_factory(ExplorerPages{.records = make_records_pages}));
    shell.writedata("MAYA SANTOS", "username");
    shell.writedata("1", "role");
    shell.writedata("7", "idnum");
    shell.show_screen(Screen::kExplorer);
    device.answer("master_list.php", "<records/>");
    device.advance(600);
    overview().listing().emplace_back().record = report_project();
    overview().currentpage = 3;
    overview().current_inner = 0;
    overview().inner_(0);
    device.advance(300);
    // Opened as its button opens it; every build after asks again as the retry does.
    pages().onClickSalesSKURecord(PointerEvent{});
    device.advance(10);
    answer();
  }
  Overview& overview() { return static_cast<Explorer*>(shell.screen_content())->overview(); }
  RecordsPages& pages() { return *static_cast<RecordsPages*>(overview().records_pages()); }
  // The page asked for again and built from the answer, the one before torn down.
  void build() {
    pages().sales().SalesSKURecord_(0);
    answer();
  }
  void answer() {
    if (!device.answer("sales_sku_record.php", feed)) std::abort();  // the page asked
    device.advance(0);
  }
  size_t rows() const {
    std::vector<Node*> quantity, message;
    device.stage.find_all("list_quantity", quantity);
    device.stage.find_all("list_message", message);
    return quantity.size() + message.size();
  }
};

void BM_SalesPageBuild(benchmark::State& state) {
  SalesPageApp app;
  for (auto _ : state) app.build();
  state.counters["rows"] = static_cast<double>(app.rows());
}
BENCHMARK(BM_SalesPageBuild)->Unit(benchmark::kMillisecond);

void BM_SalesFeedReadAlone(benchmark::State& state) {
  const std::string feed = sales_feed();
  for (auto _ : state) benchmark::DoNotOptimize(protocol::read_day_report_records(feed));
}
BENCHMARK(BM_SalesFeedReadAlone)->Unit(benchmark::kMillisecond);

// The chart frames against the floor, then the page build against reading its feed, each
// pair timed in turns.
void ratios_in_turns() {
  constexpr int kFramesPerBlock = 60, kRounds = 7;
  std::printf(
      "\nreport top, 12 bars growing: median frame (us) and ratio to bare Cairo + Pango at the "
      "same scale, %d turns of %d frames\n",
      kRounds, kFramesPerBlock);
  for (const double scale : {1.0, 2.0}) {
    TreeRun changed(scale, false), whole(scale, true);
    FloorRun floor(scale, changed.top());
    const std::vector<double> ms = bench::ms_in_turns(
        {[&] { floor.frame(); }, [&] { changed.frame(); }, [&] { whole.frame(); }}, kFramesPerBlock,
        kRounds);
    std::printf("  scale %.0f: %-14s %10.1f\n", scale, "floor", ms[0] * 1000);
    std::printf("  scale %.0f: %-14s %10.1f  %6.3f\n", scale, "what changed", ms[1] * 1000,
                ms[1] / ms[0]);
    std::printf("  scale %.0f: %-14s %10.1f  %6.3f\n", scale, "whole window", ms[2] * 1000,
                ms[2] / ms[0]);
  }
  SalesPageApp app;
  const std::vector<double> ms = bench::ms_in_turns(
      {[&] { benchmark::DoNotOptimize(protocol::read_day_report_records(app.feed)); },
       [&] { app.build(); }},
      5, kRounds);
  std::printf(
      "\nsales page, %d days, %zu rows: median ms, %d turns of 5\n  reading the feed %8.2f\n"
      "  building the page %7.2f  (%.1f x reading)\n",
      kDays, app.rows(), kRounds, ms[0], ms[1], ms[1] / ms[0]);
}

}  // namespace
}  // namespace kestrum

int main(int argc, char** argv) {
  return kestrum::bench::run_benchmarks_then(argc, argv, kestrum::ratios_in_turns);
}
