#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/asset_source.h"
#include "platform/capture/scripted_media_source.h"
#include "platform/capture/scripted_permissions.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/display/stage.h"
#include "platform/gesture/gesture_hub.h"
#include "platform/http/fake_http.h"
#include "platform/image/image_loader.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "platform/push/scripted_push.h"
#include "platform/store/memory_store.h"
#include "platform/system/recording_system.h"

namespace kestrum::testing {

// How the test device looks at the start.
struct TestPlatformOptions {
  int64_t epoch_ms = 0;  // the wall clock at virtual time 0
  std::string os_description = "Linux 6.1.0";
  std::string package_version = build::kAppVersion;
  // The app's fall-back families (the programs' default).
  FontFallbacks font_fallbacks = {"Roboto", "DejaVu Sans"};
};

// The device every unit test runs the app on: a virtual clock and its loop, a collecting
// log, FakeHttp, an in-memory store, a recording system, a scripted push client, a stage,
// scripted camera, library and permissions, the gestures over the stage, the image loader
// (the real decoders, fetching through FakeHttp), and the `Platform` bundle of them. Make it the
// fixture's first member (or derive the fixture from TestPlatformTest below) so it outlives
// whatever the test builds on it.
//
//   struct PageTest : TestPlatformTest {
//     AppShell shell{platform, stage};
//   };
//   TEST_F(PageTest, SignsIn) {
//     tap("login_button");
//     answer("access.php", "filename=ok&username=ANNA&role=1&idnum=7");
//     advance(1000);
//     EXPECT_TRUE(shown("splash"));
//   }
//
// Input goes through the stage's real input path (hit testing, bubbling, focus). A helper
// that cannot do what it is asked (no such node, nothing focused, no such request) records
// a test failure and returns false, so the test reads on without a crash.
class TestPlatform {
 public:
  explicit TestPlatform(TestPlatformOptions options = {});
  TestPlatform(const TestPlatform&) = delete;
  TestPlatform& operator=(const TestPlatform&) = delete;

  VirtualClock clock;
  Loop loop{clock};
  CollectingLog log;
  FakeHttp http;
  MemoryStore store;
  RecordingSystem system;
  ScriptedPush push;
  Stage stage;
  // Boxes built before they join the stage measure with its fonts, as in the app.
  OffStageText off_stage_text{stage.text_setup()};
  ScriptedMediaSource camera{loop};
  ScriptedMediaSource library{loop};
  ScriptedPermissions permissions{loop};
  GestureHub gestures{stage};
  // The real decoders on one thread, fetching through FakeHttp.
  ImageLoader images{loop, http, 1};
  AssetSource assets = AssetSource::build_tree();
  Platform platform{clock,  loop,    log,         http,     store,  system, push,
                    camera, library, permissions, gestures, images, assets};

  // ---- time ---------------------------------------------------------------------------
  // Moves virtual time on by `ms`: every timer and frame due on the way runs at its own
  // time, in order, with posted work delivered in between.
  void advance(int64_t ms) { loop.advance(clock, ms); }
  int64_t now_ms() const { return clock.monotonic_ms(); }

  // ---- the display tree ---------------------------------------------------------------
  // The first node of that name on the stage (depth first), or nullptr.
  Node* find(std::string_view name) const { return stage.find_descendant(name); }
  template <class T>
  T* find_as(std::string_view name) const {
    return stage.find_as<T>(name);
  }
  // Exists, is visible with every ancestor, and is on the stage.
  bool shown(std::string_view name) const;
  // The node's text, "<missing>" when there is no such node.
  std::string text_of(std::string_view name) const;

  // ---- touch --------------------------------------------------------------------------
  // Press and release at the centre of the named node (or of `node`), as a finger would.
  bool tap(std::string_view name);
  void tap(const Node& node);
  // Press and release at a stage point.
  void tap_at(double x, double y);
  // One finger's drag, step by step, in stage coordinates.
  void press(double x, double y) { stage.press(x, y); }
  void move(double x, double y) { stage.move(x, y); }
  void release(double x, double y) { stage.release(x, y); }

  // ---- keyboard -----------------------------------------------------------------------
  // Types into the focused field through its rules; false (and a failure) when none has
  // the focus.
  bool type(std::string_view text);
  void blur() { stage.set_focus(nullptr); }

  // ---- network ------------------------------------------------------------------------
  // The oldest unanswered request whose address path contains `endpoint` (e.g.
  // "checker.php"), if any.
  std::optional<size_t> pending(std::string_view endpoint) const;
  // How many requests were sent to `endpoint` so far, answered or not.
  size_t sent_to(std::string_view endpoint) const;
  // Answers the oldest pending request of `endpoint` with `body` (a status outside
  // 200..299 arrives as a failure, as with the real client), or fails it.
  bool answer(std::string_view endpoint, std::string body, int status = 200);
  bool fail(std::string_view endpoint, HttpErrorKind kind = HttpErrorKind::kConnect);

  // ---- pictures -----------------------------------------------------------------------
  // Renders the stage at 1× (480 × 800) into a PNG file; the folder is created.
  bool screenshot(const std::string& path) const;
};

// A GoogleTest fixture that is a TestPlatform: the device is built before anything the
// derived fixture declares, and its helpers read as the test's own (tap, advance, answer).
class TestPlatformTest : public ::testing::Test, public TestPlatform {
 protected:
  explicit TestPlatformTest(TestPlatformOptions options = {}) : TestPlatform(std::move(options)) {}
};

}  // namespace kestrum::testing
