// A desktop window with a long list under the real touch scroller, for trying it by hand:
// drag, throw and wheel the list; a click (a press that moves no more than a tap may)
// highlights the row under the pointer. Prints what it did on stderr.
//
//   scroll_playground [rows]            (500 rows unless told)
//   scroll_playground --driver [rows]   the same scene under the driver protocol on stdin,
//                                       on a virtual clock, for screenshots and scripted taps
#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/desktop/desktop_app.h"
#include "app/desktop/sdl_window.h"
#include "app/driver/serve_driver.h"
#include "platform/clock.h"
#include "platform/display/display.h"
#include "platform/loop.h"
#include "platform/scroll/touch_scroller.h"
#include "platform/store/memory_store.h"
#include "row_list.h"

namespace kestrum {
namespace {

constexpr double kHeaderHeight = 84;
// A press that moves farther than this up or down is a drag, not a click.
constexpr double kTapSlop = 5;

void add_header(Stage& stage, int rows) {
  auto* header = stage.emplace_child<Container>("header");
  header->emplace_child<Shape>()->fill_rect(0, 0, 480, kHeaderHeight, theme::kSurface);
  auto* title = header->add_child(std::make_unique<TextBox>(
      "Scroll playground", TextFormat{.size = 24, .color = theme::kLightGrey, .bold = true}));
  title->set_auto_size(AutoSize::kLeft);
  title->set_position(20, 14);
  auto* hint = header->add_child(std::make_unique<TextBox>(
      std::to_string(rows) + " rows · drag, throw, wheel · click to choose",
      TextFormat{.size = 15, .color = theme::kMidGrey}));
  hint->set_auto_size(AutoSize::kLeft);
  hint->set_position(20, 50);
}

// Clicks choose a row; drags do not.
class ClickToChoose {
 public:
  ClickToChoose(Stage& stage, test_support::RowList& list, TouchScroller& scroller)
      : stage_(stage), list_(list), scroller_(scroller) {
    stage.on_press().add<&ClickToChoose::pressed>(this);
    stage.on_move().add<&ClickToChoose::moved>(this);
    stage.on_release().add<&ClickToChoose::released>(this);
  }
  ~ClickToChoose() {
    stage_.on_press().remove<&ClickToChoose::pressed>(this);
    stage_.on_move().remove<&ClickToChoose::moved>(this);
    stage_.on_release().remove<&ClickToChoose::released>(this);
  }
  ClickToChoose(const ClickToChoose&) = delete;
  ClickToChoose& operator=(const ClickToChoose&) = delete;

 private:
  void pressed(const PointerEvent& e) {
    press_y_ = e.stage.y;
    dragged_ = false;
    pressed_row_ = list_.index_of(e.target);
  }
  void moved(const PointerEvent& e) {
    if (std::abs(e.stage.y - press_y_) > kTapSlop) dragged_ = true;
  }
  void released(const PointerEvent& e) {
    const int row = list_.index_of(e.target);
    if (!dragged_ && row >= 0 && row == pressed_row_) {
      list_.highlight(row);
      std::fprintf(stderr, "scroll_playground: chose row %d at y %.0f\n", row, e.stage.y);
    } else {
      std::fprintf(stderr, "scroll_playground: %s, offset %.1f of %.1f%s\n",
                   dragged_ ? "drag" : "press", scroller_.offset(), scroller_.max_offset(),
                   scroller_.moving() ? ", flinging" : "");
    }
  }

  Stage& stage_;
  test_support::RowList& list_;
  TouchScroller& scroller_;
  double press_y_ = 0;
  bool dragged_ = false;
  int pressed_row_ = -1;
};

// The list under its header and the scroller, on whichever clock the host runs.
struct Playground {
  Playground(Loop& loop, int rows)
      : list(*stage.emplace_child<Container>("content"), rows, kHeaderHeight + 8),
        scroller(loop, stage, {0, 0, Stage::kWidth, Stage::kHeight}),
        choose(stage, list, scroller) {
    add_header(stage, rows);
    scroller.attach(list.content());
  }
  Stage stage;
  test_support::RowList list;
  TouchScroller scroller;
  ClickToChoose choose;
};

int run_window(int rows) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "scroll_playground: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  int status = 1;
  {
    std::string error;
    auto window = SdlWindow::open("Scroll playground", 480, 800, error);
    if (window == nullptr) {
      std::fprintf(stderr, "scroll_playground: cannot open a window: %s\n", error.c_str());
    } else {
      SystemClock clock;
      Loop loop(clock);
      Playground playground(loop, rows);
      DesktopApp app({loop, playground.stage, [] { return ScaleMode::kShowAll; }}, *window);
      status = app.run();
    }
  }
  SDL_Quit();
  return status;
}

int run_driver(int rows) {
  std::signal(SIGPIPE, SIG_IGN);
  int out_fd = take_stdout_for_protocol();
  if (out_fd < 0) out_fd = STDOUT_FILENO;
  VirtualClock clock;
  Loop loop(clock);
  CollectingLog log;
  MemoryStore store;
  Playground playground(loop, rows);
  const DriverTarget target{
      .loop = loop,
      .clock = clock,
      .log = log,
      .store = store,
      .stage = playground.stage,
      .screen = [] { return 0; },
      .scale_mode = [] { return ScaleMode::kShowAll; },
      .outstanding = [] { return 0; },
      .opened_urls = [] { return std::vector<std::string>{}; },
  };
  return serve_driver(target, std::cin, out_fd);
}

}  // namespace
}  // namespace kestrum

int main(int argc, char** argv) {
  const bool driver = argc > 1 && std::strcmp(argv[1], "--driver") == 0;
  const int first = driver ? 2 : 1;
  const int asked = argc > first ? std::atoi(argv[first]) : 500;
  const int rows = asked > 0 ? asked : 500;
  return driver ? kestrum::run_driver(rows) : kestrum::run_window(rows);
}
