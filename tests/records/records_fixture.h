#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "explorer/explorer.h"
#include "explorer/tap_rule.h"
#include "image_fixtures.h"
#include "listing_feeds.h"
#include "login/login_screen.h"
#include "platform/display/button.h"
#include "platform/image/image_box.h"
#include "platform/scroll/touch_scroller.h"
#include "records/records_pages.h"
#include "shell/app_shell.h"
#include "test_platform.h"

namespace kestrum::testing {

inline constexpr const char* kRecordsBase = "http://server.test";

// One project of the listing, with the fields the records requests send.
struct ProjectFields {
  std::string projectid = "p7";
  std::string crew = "Ann Lee,Bob Stone";
  std::string days = "2026-12-25";
};

inline std::string project_listing(const ProjectFields& p) {
  return "<records><record><projectid>" + p.projectid +
         "</projectid><titlename>Eastgate</titlename><crew>" + escape_xml(p.crew) +
         "</crew><days>" + p.days + "</days></record></records>";
}

// The explorer with the records pages plugged in, signed in as `role`, its listing holding
// one project (entry 0, selected) and a stand-in for the project page's records buttons.
class RecordsTest : public TestPlatformTest {
 protected:
  explicit RecordsTest(const std::string& role = "1")
      : TestPlatformTest({.epoch_ms = 1'700'000'000'000}) {
    shell.set_content_factory(Screen::kLogin, make_login_screen);
    shell.set_content_factory(Screen::kExplorer,
                              explorer_factory(ExplorerPages{.records = make_records_pages}));
    shell.writedata("MAYA.SANTOS@KESTRUM.DEMO", "username");
    if (role != "none") shell.writedata(role, "role");
    shell.writedata("77", "idnum");
    shell.show_screen(Screen::kExplorer);
    answer("master_list.php", project_listing(project));
    advance(600);
    stamp = overview().todayDate;
    open_project();
    log.take_new();
  }

  Explorer& explorer() {
    auto* e = dynamic_cast<Explorer*>(shell.screen_content());
    if (e == nullptr) std::abort();  // the tests run on screen 3
    return *e;
  }
  Overview& overview() { return explorer().overview(); }
  RecordsPages& records() {
    auto* pages = dynamic_cast<RecordsPages*>(overview().records_pages());
    if (pages == nullptr) std::abort();  // plugged in by the fixture's factory
    return *pages;
  }
  RecordsFrame& frame() { return records().frame(); }
  Node& page() { return overview().checkinRecord_inter(); }

  // The project page of listing entry 0, as a row tap opens it.
  void open_project() {
    overview().currentpage = 3;
    overview().current_inner = 0;
    overview().inner_(0);
    advance(300);
    checkin_button = find_as<Button>("checkinRecord");
    gallery_button = find_as<Button>("gallery_button");
    if (checkin_button == nullptr || gallery_button == nullptr) std::abort();
  }
  // Scrolls the content so that `node` stands mid-window, then taps it.
  void tap_in_view(Node& node) {
    bring_into_view(node);
    tap(node);
  }
  void bring_into_view(const Node& node) {
    TouchScroller* scroller = explorer().scroller();
    if (scroller != nullptr && scroller->attached()) {
      const Rect b = node.stage_bounds();
      scroller->scroll_to(scroller->offset() + b.y + b.height / 2 - 400);
    }
  }
  void open_checkin_records() { tap_in_view(*checkin_button); }
  void open_gallery() { tap_in_view(*gallery_button); }
  // The back button, and the KPI refresh that leaving a records page asks for answered.
  void back_to_project() {
    tap(explorer().header().back_button());
    if (pending("get_kpi.php")) answer("get_kpi.php", "actual=12&kpi=40&moderator=Maya");
    advance(600);
  }

  // A photo of `w` × `h` as the server sends it.
  static std::string photo(int w = 64, int h = 48) {
    using namespace image_fixtures;
    return encode_png(Rgba8(w, h, {40, 160, 150, 255}), PngKind::kRgb8);
  }
  // Answers the oldest pending fetch of `url` (exact address) and waits for its decode.
  bool answer_photo(const std::string& url, std::string body = photo(), int status = 200) {
    const std::optional<size_t> index = http.find_pending(url);
    if (!index || http.request(*index).url != url) {
      ADD_FAILURE() << "no pending fetch of " << url;
      return false;
    }
    const int before = images.pending();
    http.complete(*index, std::move(body), status);
    // The decode runs on the loader's thread; its answer is posted to the loop.
    for (int i = 0; i < 1000 && images.pending() >= before; ++i) {
      loop.wait_for_post(10);
      advance(0);
    }
    return images.pending() < before;
  }

  // The debug lines since the last call, without the note a first request writes about a
  // slot no request has used yet.
  std::vector<std::string> new_lines() {
    std::vector<std::string> lines = log.take_new();
    std::erase_if(lines, [](const std::string& l) { return l.starts_with("An error occurred"); });
    return lines;
  }

  AppShell shell{platform, stage, ShellSettings{.base_url = kRecordsBase}};
  ProjectFields project;
  int64_t stamp = 0;
  Button* checkin_button = nullptr;
  Button* gallery_button = nullptr;
};

}  // namespace kestrum::testing
