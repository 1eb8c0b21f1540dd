// A small scene served by the real driver code over stdin/stdout, so that round trips can
// check each command against nodes whose properties the test knows.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>
#include <vector>

#include "app/driver/serve_driver.h"
#include "platform/display/button.h"
#include "platform/display/container.h"
#include "platform/display/multi_state_icon.h"
#include "platform/display/stage.h"
#include "platform/display/text_box.h"
#include "platform/display/text_input.h"
#include "platform/push/scripted_push.h"
#include "platform/store/memory_store.h"

namespace kestrum {
namespace {

// Builds its nodes on the stage in the constructor and keeps plain pointers to the three text
// boxes it changes later. The round-trip tests rely on the names, positions, sizes and child order
// chosen here, so a change to the layout has to be made in both places. The callbacks capture
// `this`, so the loop, the stage and the push source must not call them once the scene is gone.
class FixtureScene {
 public:
  FixtureScene(Loop& loop, Stage& stage, CollectingLog& log, ScriptedPush& push)
      : loop_(loop), log_(log) {
    auto* plus = stage.emplace_child<Button>("plus", "+", 160, 80);
    plus->set_position(40, 100);
    plus->on_tap().add({this, &count_}, [this](const PointerEvent&) { change_count(+1); });
    auto* minus = stage.emplace_child<Button>("minus", "-", 160, 80);
    minus->set_position(260, 100);
    minus->on_tap().add({this, &count_}, [this](const PointerEvent&) { change_count(-1); });
    count_text_ = stage.emplace_child<TextBox>("0");
    count_text_->set_name("count");
    count_text_->set_position(40, 200);

    auto* code = stage.emplace_child<TextInput>("code", TextFormat{.size = 20});
    code->set_restrict("A-Z0-9");
    code->set_box_size(300, 40);
    code->set_position(40, 300);
    auto* secret = stage.emplace_child<TextInput>("secret", TextFormat{.size = 20});
    secret->set_password(true);
    secret->set_box_size(100, 40);
    secret->set_position(360, 300);

    clock_text_ = stage.emplace_child<TextBox>("waiting");
    clock_text_->set_name("clock_text");
    clock_text_->set_position(40, 360);
    // The text records the loop's time at the moment of the call, which lets a test tell a timer
    // run at 1500 from one run late.
    loop.start_timer(
        1500, [this] { clock_text_->set_text("rang at " + std::to_string(loop_.now_ms())); });

    auto* panel = stage.emplace_child<Container>("panel");
    // Only the panel is hidden. The button inside keeps its own visible flag, so a test can tell
    // "visible" from "shown".
    panel->set_visible(false);
    panel->emplace_child<Button>("hidden_button", "?", 100, 50)->set_position(40, 420);

    auto* list = stage.emplace_child<Container>("list");
    for (int i = 0; i < 2; ++i) {
      auto* row = list->emplace_child<TextBox>("row " + std::to_string(i));
      // Both rows share one name on purpose, so that a search by name can give more than one node.
      row->set_name("row");
      row->set_position(40, 500 + 60 * i);
    }
    // The outer container has no name, so a path has to give its place among the stage's children.
    // Adding or removing a child before it changes that path.
    stage.emplace_child<Container>()->emplace_child<TextBox>("deep")->set_name("deep");

    auto* lamp = stage.emplace_child<MultiStateIcon>("lamp");
    lamp->add_state(std::make_unique<Container>("off"));
    lamp->add_state(std::make_unique<Container>("on"));
    lamp->set_state(2);

    auto* fetch = stage.emplace_child<Button>("fetch", "fetch", 160, 60);
    fetch->set_position(260, 640);
    fetch->on_tap().add({this, &fetched_}, [this](const PointerEvent&) { start_fetch(); });
    fetched_ = stage.emplace_child<TextBox>("");
    fetched_->set_name("fetched");
    fetched_->set_position(40, 720);

    push.add_notification_handler({this, &log_}, [this](const PushNotification& n) {
      auto it = n.additional_data.find("foo");
      log_.write("push foo=" + (it != n.additional_data.end() ? it->second : "(none)"));
    });
  }

  ~FixtureScene() {
    // A worker may still be asleep and will use loop_ through `this`, so each one is joined before
    // the members go. Destroying a std::thread that is still joinable would also end the program.
    for (auto& w : workers_) w.join();
  }

  int outstanding() const { return outstanding_.load(); }

 private:
  void change_count(int by) {
    count_ += by;
    count_text_->set_text(std::to_string(count_));
    log_.write(by > 0 ? "plus tapped" : "minus tapped");
  }

  // Real work on another thread, handed back with Loop::post as the network does.
  void start_fetch() {
    // Counted before the thread starts, so a settle sent straight after the tap already sees the
    // work as pending.
    ++outstanding_;
    workers_.emplace_back([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // The text box is touched only on the loop's side. The count drops after the text is set, so
      // once it reads 0 "done" is already there.
      loop_.post([this] {
        fetched_->set_text("done");
        --outstanding_;
      });
    });
  }

  Loop& loop_;
  CollectingLog& log_;
  TextBox* count_text_ = nullptr;
  TextBox* clock_text_ = nullptr;
  TextBox* fetched_ = nullptr;
  int count_ = 0;
  std::atomic<int> outstanding_{0};
  std::vector<std::thread> workers_;
};

}  // namespace
}  // namespace kestrum

int main() {
  using namespace kestrum;
  // Without this, writing an answer after the reader has closed the pipe would kill the process by
  // signal; now the write fails with an error instead.
  std::signal(SIGPIPE, SIG_IGN);
  int out_fd = take_stdout_for_protocol();
  if (out_fd < 0) out_fd = STDOUT_FILENO;
  VirtualClock clock(1'700'000'000'000);
  Loop loop(clock);
  CollectingLog log;
  MemoryStore store;
  ScriptedPush push;
  Stage stage;
  // Declared after the loop, the log, the push source and the stage, and so destroyed before them:
  // its destructor joins workers that still post to the loop.
  FixtureScene scene(loop, stage, log, push);
  // No camera is given, so the camera command answers "not available".
  const DriverTarget target{
      .loop = loop,
      .clock = clock,
      .log = log,
      .store = store,
      .stage = stage,
      .push = &push,
      .screen = [] { return 1; },
      .scale_mode = [] { return ScaleMode::kFill; },
      .outstanding = [&] { return scene.outstanding(); },
      .opened_urls = [] { return std::vector<std::string>{}; },
  };
  const int status = serve_driver(target, std::cin, out_fd);
  return status;
}
