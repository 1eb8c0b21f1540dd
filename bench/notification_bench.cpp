#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>

#include "bare_drawing.h"
#include "explorer/explorer.h"
#include "explorer/rich_text.h"
#include "platform/display/html_markup.h"
#include "platform/display/renderer.h"
#include "protocol/percent_codec.h"
#include "scroll_frames.h"
#include "shell/app_shell.h"
#include "test_platform.h"

namespace {

using namespace kestrum;
constexpr size_t kListBytes = 100 * 1024;

// The list as the server writes it: one paragraph per notification under its date.
std::string notification_list() {
  std::string html;
  for (int i = 0; html.size() < kListBytes; ++i) {
    html += "<p><font color=\"#8A909C\" size=\"14\">" + std::to_string(1 + i % 28) +
            " Dec 2026 16:31</font><br><b>Notice " + std::to_string(i) +
            ":</b> the stand at <u>Eastgate</u> opens at <font color=\"#2EC4B6\">09:30</font>; "
            "log the opening stock before the first samples go out.</p>";
  }
  return html;
}

void BM_SanitiseLayOutAndSizeTheList(benchmark::State& state) {
  const std::string html = notification_list();
  const bench::AppFontsOffStage fonts;
  TextBox text("", TextFormat{.size = 17, .leading = 3});
  text.set_multiline(true);
  text.set_word_wrap(true);
  text.set_box_size(448, 30.6);
  for (auto _ : state) {
    text.set_markup("");
    show_server_html(text, html);
    benchmark::DoNotOptimize(text.height());
  }
  state.counters["lines"] = text.num_lines();
}
BENCHMARK(BM_SanitiseLayOutAndSizeTheList)->Unit(benchmark::kMillisecond);

// The floor: the markup already made, laid out once by bare Pango at the same width.
void BM_BarePangoSameMarkup(benchmark::State& state) {
  const std::string markup = html_to_markup(notification_list());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(surface);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, bench::kAppFamilies);
  pango_font_description_set_absolute_size(font, 17 * PANGO_SCALE);
  for (auto _ : state) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, 444 * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_spacing(layout, 3 * PANGO_SCALE);
    pango_layout_set_markup(layout, markup.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    benchmark::DoNotOptimize(h);
    g_object_unref(layout);
  }
  pango_font_description_free(font);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_BarePangoSameMarkup)->Unit(benchmark::kMillisecond);

// One frame of the open notification page while it scrolls.
void BM_ScrollTheListFrame(benchmark::State& state) {
  kestrum::testing::TestPlatform device;
  AppShell shell{device.platform, device.stage};
  shell.set_content_factory(Screen::kExplorer, make_explorer);
  shell.writedata("ANNA", "username");
  shell.writedata("7", "idnum");
  shell.show_screen(Screen::kExplorer);
  device.answer("master_list.php", "<records/>");
  device.answer("notification.php", "status=no");
  device.advance(600);
  auto& explorer = *static_cast<Explorer*>(shell.screen_content());
  device.tap(explorer.header().not_button());
  device.answer("notification.php",
                "status=yes&numbers=300&name=" + protocol::percent_encode(notification_list()));
  device.advance(600);
  TouchScroller& scroller = *explorer.scroller();
  bench::render_while_scrolling(state, device.stage, scroller);
  state.counters["range"] = scroller.max_offset();
}
BENCHMARK(BM_ScrollTheListFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
