// The gallery of 100 tiles of 12-megapixel photos (4000 × 3000, quality 90, 4:2:0), served
// by `kestrum-server --demo` on 127.0.0.1 and fetched by the app's real HTTP client, image
// loader and decode pool in this process, at render scale 1 and 2 (what a 2× screen asks):
// - the time from the gallery button's release to the last tile showing its photo, and the
//   peak heap and the peak resident size on the way;
// - the frame time of the whole gallery while it scrolls 7 px a frame, next to bare Cairo
//   drawing the page from scratch every frame with each tile's square cut from its picture
//   once at screen size (the floor). The two are timed in turns, a block of each and
//   again, so a busy machine slows both alike.
// Each opening starts from the project page; the heap figure is what the opening took
// above what the project page held.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "bare_drawing.h"
#include "demo_server.h"
#include "explorer/explorer.h"
#include "image_fixtures.h"
#include "in_turns.h"
#include "platform/asset_source.h"
#include "platform/capture/scripted_media_source.h"
#include "platform/capture/scripted_permissions.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/display/bitmap.h"
#include "platform/display/renderer.h"
#include "platform/display/square_mask.h"
#include "platform/display/stage.h"
#include "platform/gesture/gesture_hub.h"
#include "platform/http/curl_http_client.h"
#include "platform/image/image_box.h"
#include "platform/image/image_loader.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "platform/push/scripted_push.h"
#include "platform/scroll/touch_scroller.h"
#include "platform/store/memory_store.h"
#include "platform/system/recording_system.h"
#include "protocol/endpoints.h"
#include "protocol/feeds.h"
#include "protocol/gallery_record.h"
#include "records/gallery_tile.h"
#include "records/records_pages.h"
#include "shell/app_shell.h"

namespace kestrum {
namespace {

constexpr int kTiles = 100;
constexpr int kLoadRuns = 3;
using Timer = std::chrono::steady_clock;

double ms_since(Timer::time_point start) {
  return std::chrono::duration<double, std::milli>(Timer::now() - start).count();
}

// The same photo a hundred times over, each with a comment segment of its own after the
// start marker, so the server stores a hundred photos rather than recognising one resent.
std::vector<std::string> distinct_photos(const std::string& jpeg) {
  std::vector<std::string> out;
  for (int i = 0; i < kTiles; ++i) {
    const std::string note = "gallery bench photo " + std::to_string(i);
    const size_t length = note.size() + 2;
    std::string segment = {'\xFF', '\xFE', static_cast<char>(length >> 8),
                           static_cast<char>(length & 0xFF)};
    out.push_back(jpeg.substr(0, 2) + segment + note + jpeg.substr(2));
  }
  return out;
}

// Peak resident size since the last reset, in MB (Linux keeps it per process).
void reset_peak_resident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
double peak_resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

// This machine as the app's device: the real clock, loop, HTTP client and image loader;
// doubles for what the gallery never uses (store, push, camera, system).
struct RealDevice {
  SystemClock clock;
  Loop loop{clock};
  CollectingLog log;
  CurlHttpClient http{loop};
  ImageLoader images{loop, http};  // before the stage: its boxes go first
  MemoryStore store;
  RecordingSystem system{log, "Linux"};
  ScriptedPush push;
  Stage stage;
  ScriptedMediaSource camera{loop};
  ScriptedMediaSource library{loop};
  ScriptedPermissions permissions{loop};
  GestureHub gestures{stage};
  AssetSource assets = AssetSource::build_tree();
  Platform platform{clock,  loop,    log,         http,     store,  system, push,
                    camera, library, permissions, gestures, images, assets};
  WeakPtrFactory<RealDevice> weak{this};

  // One request sent and its answer waited for; status 0 when it failed.
  HttpResponse fetch(HttpRequest request) {
    HttpResponse out;
    bool done = false;
    http.send(std::move(request), {.guard = weak.get_weak_ptr(),
                                   .on_complete =
                                       [&](const HttpResponse& r) {
                                         out = r;
                                         done = true;
                                       },
                                   .on_failure = [&](const HttpError&) { done = true; }});
    loop.run_until([&] { return done; });
    return out;
  }
};

// The moderator's explorer on the project page of one project, with the records pages.
struct GalleryApp {
  RealDevice device;
  AppShell shell;

  GalleryApp(const std::string& base_url, const std::string& projectid)
      : shell(device.platform, device.stage, ShellSettings{.base_url = base_url}) {
    shell.set_content_factory(Screen::kExplorer,
                              explorer_factory(ExplorerPages{.records = make_records_pages}));
    shell.writedata("MODERATOR@KESTRUM.DEMO", "username");
    shell.writedata("1", "role");
    shell.writedata("1", "idnum");
    shell.show_screen(Screen::kExplorer);
    run_for(800);
    Overview& o = overview();
    o.master_id = "1";
    o.date_id = "1";
    o.currentpage = 2;
    protocol::ListingRecord project;
    project.projectid = projectid;
    project.titlename = "Gallery bench";
    // After the master list the start-up loaded: the project is the entry added last.
    const int index = static_cast<int>(o.listing().size());
    o.listing_page().fileLoaded({project});
    o.currentpage = 3;
    o.current_inner = index;
    o.inner_(index);
    run_for(600);
  }

  Explorer& explorer() { return *static_cast<Explorer*>(shell.screen_content()); }
  Overview& overview() { return explorer().overview(); }
  RecordsPages& records() { return *static_cast<RecordsPages*>(overview().records_pages()); }
  TouchScroller& scroller() { return *static_cast<Explorer*>(shell.screen_content())->scroller(); }

  // Real time passes with the loop running; it sleeps while idle, so a timer ends the wait.
  void run_for(int64_t ms) {
    bool over = false;
    device.loop.start_timer(ms, [&] { over = true; });
    device.loop.run_until([&] { return over; });
  }

  std::vector<GalleryTile*> tiles() {
    std::vector<GalleryTile*> out;
    for (auto& held : records().frame().imageholderArray) {
      if (auto* tile = dynamic_cast<GalleryTile*>(held.node.get())) out.push_back(tile);
    }
    return out;
  }
  // Every tile has its photo or has given up; the failures counted.
  bool all_tiles_in(int* failed) {
    std::vector<GalleryTile*> all = tiles();
    if (all.size() < kTiles) return false;
    *failed = 0;
    for (GalleryTile* tile : all) {
      const ImageBox::State state = tile->loader()->state();
      if (state == ImageBox::State::kFailed) ++*failed;
      if (state != ImageBox::State::kShown && state != ImageBox::State::kFailed) return false;
    }
    return true;
  }

  // The back button tapped as a finger does: the page empties, the project page returns.
  void back_to_project() {
    const Rect b = explorer().header().back_button().stage_bounds();
    device.stage.press(b.x + b.width / 2, b.y + b.height / 2);
    device.stage.release(b.x + b.width / 2, b.y + b.height / 2);
    run_for(800);
  }

  // What a gallery that never filled shows: the app's debug lines, the tiles' states.
  void report_stuck() {
    for (const std::string& line : device.log.lines())
      std::fprintf(stderr, "log: %s\n", line.c_str());
    int counts[4] = {0, 0, 0, 0};
    for (GalleryTile* tile : tiles()) ++counts[static_cast<int>(tile->loader()->state())];
    std::fprintf(stderr, "%zu tiles: %d empty, %d loading, %d shown, %d failed\n", tiles().size(),
                 counts[0], counts[1], counts[2], counts[3]);
  }

  // From the gallery button's release to the last tile in: ms, or negative on time-out.
  double open_gallery(int* failed) {
    const auto start = Timer::now();
    records().onClickGallery(PointerEvent{});
    bool too_long = false;
    const TimerId limit = device.loop.start_timer(60000, [&] { too_long = true; });
    device.loop.run_until([&] { return all_tiles_in(failed) || too_long; });
    const double ms = ms_since(start);
    device.loop.cancel_timer(limit);
    // The overlay fades and the scroller takes the page again.
    run_for(800);
    if (too_long) report_stuck();
    return too_long ? -1 : ms;
  }
};

// The gallery drawn with bare Cairo: the page background, each tile in view as its square
// already at screen size, and the header band over them, all from scratch every frame.
struct BareGallery {
  struct Tile {
    Rect square;  // stage rectangle at scroll offset 0
    cairo_surface_t* pixels;
  };
  std::vector<Tile> tiles;
  double header_height = 150;

  BareGallery() = default;
  BareGallery(const BareGallery&) = delete;
  BareGallery& operator=(const BareGallery&) = delete;
  ~BareGallery() {
    for (Tile& t : tiles) cairo_surface_destroy(t.pixels);
  }

  // The tile's square cut from its picture once, at the window's scale.
  void add(const Rect& square, const Rect& picture_rect, const Picture& picture, double scale) {
    const int side = static_cast<int>(std::lround(square.width * scale));
    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(pixels);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, picture_rect.x - square.x, picture_rect.y - square.y);
    const double k = picture_rect.width / picture.width();
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, picture.surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    tiles.push_back({square, pixels});
  }

  void draw(bench::Window& win, double offset) const {
    const StageMapping& m = win.mapping;
    cairo_t* cr = cairo_create(win.surface);
    bench::set_source(cr, theme::kBackground);
    cairo_paint(cr);
    for (const Tile& t : tiles) {
      const double top = t.square.y - offset;
      if (top + t.square.height < header_height || top > 800) continue;
      const double x = std::round(m.offset_x + t.square.x * m.scale);
      const double y = std::round(m.offset_y + top * m.scale);
      cairo_set_source_surface(cr, t.pixels, x, y);
      cairo_rectangle(cr, x, y, cairo_image_surface_get_width(t.pixels),
                      cairo_image_surface_get_height(t.pixels));
      cairo_fill(cr);
    }
    cairo_translate(cr, m.offset_x, m.offset_y);
    cairo_scale(cr, m.scale, m.scale);
    bench::set_source(cr, theme::kSurface);
    cairo_rectangle(cr, 0, 0, 480, header_height);
    cairo_fill(cr);
    bench::text(cr, "Back", 20, theme::kLightGrey, false, 50, 32);
    cairo_destroy(cr);
  }
};

void copy_for_bare_drawing(GalleryApp& app, double scale, BareGallery& bare) {
  app.scroller().scroll_to(0);
  for (GalleryTile* tile : app.tiles()) {
    const Bitmap* bitmap = tile->loader()->bitmap();
    if (bitmap == nullptr) continue;
    bare.add(tile->masker()->stage_bounds(), bitmap->stage_bounds(), bitmap->picture(), scale);
  }
}

struct ScaleFigures {
  double scale = 0;
  double last_tile_ms = 0;
  int failed = 0;
  double peak_heap_mb = 0;
  double peak_resident_mb = 0;
  double held_heap_mb = 0;  // what the shown gallery keeps once every tile is in
  double tile_pixels = 0;
  double frame_ms = 0;
  double floor_ms = 0;
};

ScaleFigures measure(GalleryApp& app, double scale) {
  ScaleFigures f{.scale = scale};
  app.device.images.set_render_scale(scale);
  std::vector<double> times;
  for (int run = 0; run < kLoadRuns; ++run) {
    // Each opening starts from the project page, as a person's does.
    if (run > 0) app.back_to_project();
    const size_t heap_before = allocation_probe::live_bytes();
    allocation_probe::reset_peak();
    reset_peak_resident();
    times.push_back(app.open_gallery(&f.failed));
    f.peak_heap_mb = double(allocation_probe::peak_bytes() - heap_before) / (1 << 20);
    f.peak_resident_mb = peak_resident_mb();
    f.held_heap_mb = (double(allocation_probe::live_bytes()) - double(heap_before)) / (1 << 20);
  }
  f.last_tile_ms = bench::median_of(times);
  const std::vector<GalleryTile*> tiles = app.tiles();
  if (!tiles.empty() && tiles.front()->loader()->bitmap() != nullptr)
    f.tile_pixels = tiles.front()->loader()->bitmap()->picture().width();

  bench::Window tree_window(scale), floor_window(scale);
  Renderer renderer;
  TouchScroller& scroller = app.scroller();
  BareGallery bare;
  copy_for_bare_drawing(app, scale, bare);
  renderer.render(app.device.stage, tree_window.surface, tree_window.mapping);
  int tree_frame = 0, floor_frame = 0;
  const auto step = [&](int& frame) { return std::fmod(++frame * 7.0, scroller.max_offset()); };
  const std::vector<double> ms = bench::ms_in_turns(
      {[&] {
         scroller.scroll_to(step(tree_frame));
         renderer.render(app.device.stage, tree_window.surface, tree_window.mapping);
       },
       [&] { bare.draw(floor_window, step(floor_frame)); }},
      40, 6);
  f.frame_ms = ms[0];
  f.floor_ms = ms[1];
  scroller.scroll_to(0);
  // KESTRUM_BENCH_SHOTS=DIR keeps the top of the gallery as drawn, to judge the tiles by eye.
  if (const char* shots = std::getenv("KESTRUM_BENCH_SHOTS")) {
    renderer.render(app.device.stage, tree_window.surface, tree_window.mapping);
    char name[64];
    std::snprintf(name, sizeof name, "/gallery@%gx.png", scale);
    cairo_surface_write_to_png(tree_window.surface, (std::string(shots) + name).c_str());
  }
  return f;
}

// A project of the demo whose gallery is empty, now holding the hundred photos; empty when
// none could be found or filled.
std::string fill_a_gallery(RealDevice& device, const std::string& base,
                           const std::vector<std::string>& photos) {
  for (int id = 1; id <= 64; ++id) {
    const std::string projectid = std::to_string(id);
    const HttpResponse feed = device.fetch(protocol::galleryrecord_request(base, projectid, 0));
    const auto records = protocol::read_gallery_records(feed.body);
    if (feed.status == 0 || !records || !records->empty()) continue;
    int stored = 0;
    for (const std::string& jpeg : photos) {
      protocol::PhotoUpload upload;
      upload.players_id = "bench";
      upload.projectid = projectid;
      upload.barName = "bench_" + std::to_string(stored) + ".jpg";
      const HttpResponse answer = device.fetch(protocol::upload_request(base, upload, jpeg));
      if (answer.status == 0) break;
      ++stored;
    }
    if (stored == kTiles) return projectid;
    if (stored == 0) return {};  // past the last project
  }
  return {};
}

}  // namespace
}  // namespace kestrum

int main() {
  using namespace kestrum;
  namespace fs = std::filesystem;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("making a 4000 x 3000 camera-like photo...\n");
  const std::string jpeg = image_fixtures::encode_jpeg(image_fixtures::photo_like(4000, 3000),
                                                       {.quality = 90, .subsample_420 = true});
  std::printf("photo: %.2f MB of JPEG, %d copies\n", double(jpeg.size()) / (1 << 20), kTiles);

  char pattern[] = "/tmp/kestrum-bench-gallery-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  e2e::DemoServer server(KESTRUM_SERVER_PROGRAM, dir + "/server", dir + "/server.log");
  if (!server.start({"--quiet", "--no-push"})) {
    std::fprintf(stderr, "the server did not start: %s\n", server.error().c_str());
    return 1;
  }
  std::string projectid;
  {
    RealDevice uploader;
    const auto start = Timer::now();
    projectid = fill_a_gallery(uploader, server.base_url(), distinct_photos(jpeg));
    std::printf("uploaded %d photos in %.1f s\n", kTiles, ms_since(start) / 1000);
  }
  if (projectid.empty()) {
    std::fprintf(stderr, "no demo project took the photos (see %s/server.log)\n", dir.c_str());
    return 1;
  }

  std::vector<ScaleFigures> figures;
  {
    GalleryApp app(server.base_url(), projectid);
    for (const double scale : {1.0, 2.0}) figures.push_back(measure(app, scale));
  }
  server.stop();
  fs::remove_all(dir);

  for (const ScaleFigures& f : figures) {
    std::printf(
        "bench gallery_last_tile_scale%g %.0f ms (%d tiles, %d failed, %g px pictures; median "
        "of %d openings)\n",
        f.scale, f.last_tile_ms, kTiles, f.failed, f.tile_pixels, kLoadRuns);
    std::printf("peak at scale %g: heap %.1f MB above the page before, resident %.1f MB\n", f.scale,
                f.peak_heap_mb, f.peak_resident_mb);
    std::printf("held at scale %g once every tile is in: heap %.1f MB above the page before\n",
                f.scale, f.held_heap_mb);
    std::printf(
        "bench gallery_scroll_frame_scale%g %.3f ms, floor (bare Cairo) %.3f ms, ratio %.2f\n",
        f.scale, f.frame_ms, f.floor_ms, f.floor_ms > 0 ? f.frame_ms / f.floor_ms : 0);
  }
  return 0;
}
