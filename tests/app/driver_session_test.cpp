// The session in-process on real objects, for what the round trips cannot arrange: a store
// that refuses, push ids nobody asked for, work posted from another thread.
#include <gtest/gtest.h>

#include <cairo.h>

#include <set>
#include <thread>

#include "app/driver/driver_session.h"
#include "platform/display/container.h"
#include "platform/display/shape.h"
#include "platform/display/stage.h"
#include "platform/display/text_input.h"
#include "platform/push/scripted_push.h"
#include "platform/store/memory_store.h"
#include "temp_dir.h"

namespace kestrum {
namespace {

// The session comes last because its target is built from the members above it: C++ initialises
// members in declaration order and destroys them in reverse, so the session is gone before the
// objects it works on.
class DriverSessionTest : public ::testing::Test {
 protected:
  // Handles one command on the calling thread, so its effects are in place when this returns. An
  // answer that is not JSON makes the parse throw, which fails the test.
  Json run(const std::string& line) { return Json::parse(session_.handle_line(line)); }

  // Wall time starts at 1000 ms while monotonic time starts at 0, so a test can tell which of the
  // two a command moved.
  VirtualClock clock_{1000};
  Loop loop_{clock_};
  CollectingLog log_;
  MemoryStore store_;
  Stage stage_;
  ScriptedPush push_;
  std::vector<std::string> opened_{"https://example.com/map"};
  DriverSession session_{DriverTarget{
      .loop = loop_,
      .clock = clock_,
      .log = log_,
      .store = store_,
      .stage = stage_,
      .push = &push_,
      .screen = [] { return 3; },
      .scale_mode = [] { return ScaleMode::kShowAll; },
      .outstanding = [] { return 0; },
      .opened_urls = [this] { return opened_; },
  }};
};

TEST_F(DriverSessionTest, StoreReadsWritesAndReportsARefusal) {
  // A key that was never written reads as the word "none" and not as an error.
  EXPECT_EQ(run(R"({"id":1,"cmd":"store_get","key":"role"})")["value"], "none");
  EXPECT_EQ(run(R"({"id":2,"cmd":"store_set","key":"role","value":"2"})")["ok"], true);
  EXPECT_EQ(store_.entries().at("role"), "2");
  store_.set_failing(true);
  // The same command and key succeeded just above, so only the store's refusal can explain the
  // different answer. The session must pass that refusal on and not report the write as done.
  const Json refused = run(R"({"id":3,"cmd":"store_set","key":"role","value":"3"})");
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "the store refused the write");
}

TEST_F(DriverSessionTest, PushIdsNeedTheAppToHaveAskedForThem) {
  // No callback is waiting yet, so the ids have nowhere to go and the command is refused.
  EXPECT_EQ(run(R"({"id":1,"cmd":"push_ids","user_id":"u","registration_id":"r"})")["ok"], false);
  std::string got;
  // The callback joins both ids with a slash, so swapped arguments would show as "r/u".
  push_.request_ids(
      [&](const std::string& user, const std::string& reg) { got = user + "/" + reg; });
  EXPECT_EQ(run(R"({"id":2,"cmd":"push_ids","user_id":"u","registration_id":"r"})")["ok"], true);
  EXPECT_EQ(got, "u/r");
}

TEST_F(DriverSessionTest, SettleRunsWorkPostedFromAnotherThreadWithoutMovingTime) {
  bool ran = false;
  std::thread worker([&] { loop_.post([&] { ran = true; }); });
  // Joining first puts the work in the loop before the settle begins, so the result does not
  // depend on thread timing. The posted closure then runs on this thread, and reading the plain
  // bool needs no lock.
  worker.join();
  const Json answer = run(R"({"id":1,"cmd":"settle","timeout_ms":1000})");
  EXPECT_EQ(answer["pending"], 0);
  EXPECT_TRUE(ran);
  // The time-out is only an upper limit: work that is due at once is run without the clock
  // advancing towards it.
  EXPECT_EQ(clock_.monotonic_ms(), 0);
  EXPECT_EQ(clock_.wall_ms(), 1000);
}

TEST_F(DriverSessionTest, ReportsScreenOpenedAddressesAndTheBareStage) {
  const Json screen = run(R"({"id":1,"cmd":"screen"})");
  EXPECT_EQ(screen["screen"], 3);
  EXPECT_EQ(screen["scale_mode"], "show_all");
  // Braces around one string make a JSON array with one element, which is the shape expected here,
  // and not a bare string.
  EXPECT_EQ(run(R"({"id":2,"cmd":"opened"})")["urls"], Json{"https://example.com/map"});
  const Json tree = run(R"({"id":3,"cmd":"tree"})")["tree"];
  // The stage is the root, so its path is empty. Having no children is reported as an empty array,
  // not as null.
  EXPECT_EQ(tree["path"], "");
  EXPECT_EQ(tree["children"], Json::array());
  // Nothing on the stage: a tap lands on the stage itself.
  EXPECT_EQ(run(R"({"id":4,"cmd":"tap","x":10,"y":10})")["hit"], "");
}

// A script's numbers never push the virtual clock out of range, however large or repeated.
TEST_F(DriverSessionTest, AdvanceRefusesToTakeTimePastTheHorizon) {
  // This is the largest signed 64-bit value. The refusal must leave the clock where it was, not
  // move it part of the way.
  const Json far = run(R"({"id":1,"cmd":"advance","ms":9223372036854775807})");
  EXPECT_EQ(far["ok"], false);
  EXPECT_EQ(clock_.monotonic_ms(), 0);
  // The first factor is 64 bits wide so that the whole product is: 3,153,600,000,000 ms would
  // overflow a 32-bit int.
  constexpr int64_t kCentury = int64_t{100} * 365 * 24 * 60 * 60 * 1000;
  // The horizon itself is still allowed: going from 0 to exactly this value succeeds.
  EXPECT_EQ(run(R"({"id":2,"cmd":"advance","ms":)" + std::to_string(kCentury) + "}")["now_ms"],
            kCentury);
  // The limit applies to the time reached, not to the size of one step, so even 1 ms more is
  // refused here.
  EXPECT_EQ(run(R"({"id":3,"cmd":"advance","ms":1})")["ok"], false);
  EXPECT_EQ(clock_.monotonic_ms(), kCentury);
  // A settle with an endless time-out still answers once nothing is pending.
  EXPECT_EQ(run(R"({"id":4,"cmd":"settle","timeout_ms":9223372036854775807})")["pending"], 0);
}

// Listeners may drop the field the driver just focused or typed into; the answer then
// carries no text instead of reading a dead node.
TEST_F(DriverSessionTest, FieldDroppedByItsOwnListenersIsReportedAsGone) {
  // The stage owns the field and this is a plain pointer, so it must not be used once the listener
  // below has removed the field.
  auto* input = stage_.emplace_child<TextInput>("code");
  input->changed.add({this, nullptr}, [this](TextInput& field) { stage_.remove_child(&field); });
  const Json focused = run(R"({"id":1,"cmd":"focus","name":"code"})");
  // Focusing does not fire the change listener, so the field still exists and has an empty text.
  // That differs from the null below, which means there is no field left to read.
  EXPECT_EQ(focused["text"], "");
  const Json typed = run(R"({"id":2,"cmd":"type","text":"abc"})");
  EXPECT_EQ(typed["ok"], true);
  EXPECT_TRUE(typed["text"].is_null()) << typed.dump();
  // Removing the focused field must also clear the stage's focus, or later typing would go to a
  // destroyed node.
  EXPECT_EQ(stage_.focus(), nullptr);

  auto* other = stage_.emplace_child<TextInput>("other");
  // Here the field goes while the focus command itself is still running, so the command cannot
  // rely on the node it looked up by name.
  other->focus_in.add({this, nullptr}, [this](TextInput& field) { stage_.remove_child(&field); });
  const Json gone = run(R"({"id":3,"cmd":"focus","name":"other"})");
  EXPECT_EQ(gone["ok"], true);
  EXPECT_TRUE(gone["text"].is_null()) << gone.dump();
}

TEST_F(DriverSessionTest, ScreenshotsAtScaleOneAndTwoOnlyAndTheirSizes) {
  stage_.emplace_child<Shape>()->fill_rect(0, 0, 100, 100, 0xFF0000);
  test_support::TempDir dir;
  struct Case {
    // The text is pasted into the command as raw JSON, so 2 and 2.0 are numbers while the quoted
    // case is a string and is refused.
    const char* scale;  // as written in the command; empty: left out
    bool ok;
    int width, height;
  } cases[] = {
      {"", true, 480, 800}, {"1", true, 480, 800}, {"2", true, 960, 1600}, {"2.0", true, 960, 1600},
      {"3", false, 0, 0},   {"1.5", false, 0, 0},  {"0", false, 0, 0},     {"\"2\"", false, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a file name of its own, so the check that a refused command wrote nothing
    // cannot be misled by an earlier picture.
    const std::string path = (dir.path() / ("shot" + std::to_string(++n) + ".png")).string();
    std::string line = R"({"id":1,"cmd":"screenshot","path":")" + path + "\"";
    if (*c.scale != 0) line += std::string(R"(,"scale":)") + c.scale;
    const Json answer = run(line + "}");
    EXPECT_EQ(answer["ok"], c.ok) << c.scale << " " << answer.dump();
    if (!c.ok) {
      EXPECT_FALSE(std::filesystem::exists(path)) << c.scale;
      continue;
    }
    EXPECT_EQ(answer["width"], c.width);
    // The file is read back because the answer alone does not prove what was written. For a file
    // it cannot load, cairo returns an error surface and not null, whose width reads as 0, so the
    // comparisons fail without a crash.
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_image_surface_get_width(png), c.width) << c.scale;
    EXPECT_EQ(cairo_image_surface_get_height(png), c.height) << c.scale;
    cairo_surface_destroy(png);
  }
  EXPECT_EQ(run(R"({"id":1,"cmd":"screenshot","path":"x.png","scale":3})")["error"],
            "argument \"scale\" must be 1 or 2");
}

// A long page scrolled under an opaque header: the driver taps only what a finger could.
TEST_F(DriverSessionTest, TapByNameTouchesOnlyTheVisibleUncoveredPart) {
  auto* content = stage_.emplace_child<Container>("content");
  int taps[30] = {};
  for (int i = 0; i < 30; ++i) {
    auto* row = content->emplace_child<Shape>();
    row->set_name("row" + std::to_string(i));
    row->fill_rect(0, 0, 480, 78, 0x1C212B);
    row->set_y(i * 80);
    // The index is captured by value because it changes with each turn of the loop, and the
    // counter's address gives each listener a distinct key.
    row->on_tap().add({&taps[i], nullptr}, [&taps, i](const PointerEvent&) { ++taps[i]; });
  }
  // Added after the content, so it lies on top of the rows and takes the touches where they
  // overlap.
  auto* header = stage_.emplace_child<Shape>();
  header->set_name("header");
  header->fill_rect(0, 0, 480, 100, 0x12151C);
  content->set_scroll_window(Rect{0, 0, 480, 800});
  // Row n now starts at n * 80 - 1000 on the stage, so row13 starts at 1040 - 1000 = 40.
  content->set_scroll_y(1000);

  struct Case {
    const char* name;
    bool in_view;
    // The expected point is the middle of the part that shows: row13 shows 100..118, giving 109,
    // and row22 shows 760..800, giving 780. Aiming at row13's own middle, 79, would hit the
    // header.
    double y;  // where the finger lands
  } cases[] = {
      {"row0", false, 0},    // scrolled out above
      {"row29", false, 0},   // below the window
      {"row12", false, 0},   // 960..1038: -40..38, all under the header
      {"row13", true, 109},  // 40..118: only 100..118 shows below the header
      {"row14", true, 159},  // 120..198, whole
      {"row22", true, 780},  // 760..838: cut by the window at 800
  };
  for (const Case& c : cases) {
    const Json answer = run(std::string(R"({"id":1,"cmd":"tap","name":")") + c.name + "\"}");
    const int index = std::stoi(std::string(c.name).substr(3));
    if (!c.in_view) {
      EXPECT_EQ(answer["ok"], false) << c.name;
      EXPECT_EQ(answer["error"], "not in view") << c.name;
      // A refused tap must not reach the row's listener either.
      EXPECT_EQ(taps[index], 0) << c.name;
      continue;
    }
    EXPECT_EQ(answer["ok"], true) << c.name << answer.dump();
    EXPECT_NEAR(answer["y"].get<double>(), c.y, 1.0) << c.name;
    EXPECT_EQ(answer["hit"], std::string("content/") + c.name);
    EXPECT_EQ(taps[index], 1) << c.name;
  }
}

TEST_F(DriverSessionTest, HelpListsEveryCommandItAccepts) {
  const Json help = run(R"({"id":1,"cmd":"help"})");
  ASSERT_EQ(help["ok"], true);
  std::set<std::string> names;
  for (const Json& command : help["commands"]) {
    names.insert(command["name"].get<std::string>());
    EXPECT_FALSE(command["answer"].get<std::string>().empty()) << command["name"];
    EXPECT_TRUE(command["arguments"].is_string());
  }
  for (const char* name : {"advance", "tap", "screenshot", "help", "quit"})
    EXPECT_TRUE(names.count(name)) << name;
  // Nothing listed is unknown to the session, and what is not listed is.
  for (const std::string& name : names) {
    if (name == "quit" || name == "settle") continue;
    // The commands go out without arguments, so many may fail for that reason. Only the "unknown
    // command" error counts here, and an answer with no error reads as an empty string.
    const Json answer = run(R"({"id":2,"cmd":")" + name + "\"}");
    EXPECT_NE(answer.value("error", ""), "unknown command \"" + name + "\"");
  }
  // This pins the exact wording that the loop above compares with; if the wording changed, the
  // loop would pass without checking anything.
  EXPECT_EQ(run(R"({"id":3,"cmd":"fly"})")["error"], "unknown command \"fly\"");
}

}  // namespace
}  // namespace kestrum
