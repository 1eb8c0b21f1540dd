#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/capture/scripted_media_source.h"
#include "platform/capture/scripted_permissions.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/display/multi_state_icon.h"
#include "platform/display/stage.h"
#include "platform/display/text_box.h"
#include "platform/gesture/gesture_hub.h"
#include "platform/http/fake_http.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "platform/push/scripted_push.h"
#include "platform/store/memory_store.h"
#include "platform/system/recording_system.h"
#include "shell/app_shell.h"

namespace kestrum::testing {

inline constexpr const char* kBaseUrl = "https://kestrum.test";
inline constexpr const char* kVersion = "1.1.0";
inline constexpr const char* kStoreLink = "https://store.test/apps/kestrum";

// A screen content that counts what the root asks of it.
struct CountingContent : ScreenContent {
  CountingContent(int* push_count, int* alive_count) : pushes_(push_count), alive_(alive_count) {
    ++*alive_;
  }
  ~CountingContent() override { --*alive_; }
  void on_marked_push() override { ++*pushes_; }
  int* pushes_;
  int* alive_;
};

// The root on the test platform: virtual clock, FakeHttp, in-memory store, recording system
// and scripted push. Screens 2 and 3 get counting contents.
struct ShellFixture : ::testing::Test {
  VirtualClock clock;
  Loop loop{clock};
  CollectingLog log;
  FakeHttp http;
  MemoryStore store;
  RecordingSystem system{log, "Linux 6.1.0", kVersion};
  ScriptedPush push;
  Stage stage;
  ScriptedMediaSource camera{loop};
  ScriptedMediaSource library{loop};
  ScriptedPermissions permissions{loop};
  GestureHub gestures{stage};
  Platform platform{clock, loop,   log,     http,        store,   system,
                    push,  camera, library, permissions, gestures};
  std::unique_ptr<AppShell> shell = make_shell();

  int built[7] = {};
  int alive[7] = {};
  int pushes[7] = {};

  std::unique_ptr<AppShell> make_shell() {
    ShellSettings settings;
    settings.base_url = kBaseUrl;
    settings.store_link = kStoreLink;
    auto s = std::make_unique<AppShell>(platform, stage, settings);
    for (int screen : {screens::kLogin, screens::kExplorer}) {
      s->set_content_factory(screen, [this, screen](AppShell&, Node&) {
        ++built[screen];
        return std::make_unique<CountingContent>(&pushes[screen], &alive[screen]);
      });
    }
    return s;
  }

  void advance(int64_t ms) { loop.advance(clock, ms); }

  void sign_in(const std::string& username = "ANNA", const std::string& idnum = "77",
               const std::string& role = "2") {
    shell->writedata(username, "username");
    shell->writedata(idnum, "idnum");
    shell->writedata(role, "role");
  }

  // Start-up up to the level 1 request (sent at 1000 ms); returns its index.
  size_t start_to_check() {
    shell->start();
    advance(1000);
    EXPECT_EQ(shell->current_screen(), screens::kConnectionCheck);
    return http.count() - 1;
  }

  Node* find(std::string_view name) const { return stage.find_descendant(name); }
  bool shown(std::string_view name) const {
    Node* n = find(name);
    return n != nullptr && n->shown();
  }
  std::string text_of(std::string_view name) const {
    Node* n = find(name);
    return n != nullptr ? n->text() : "<missing>";
  }
  // The state of `error_icon`, 0 when there is none.
  int icon_state() const {
    auto* icon = stage.find_as<MultiStateIcon>("error_icon");
    return icon != nullptr ? icon->state() : 0;
  }
  // Press and release at the centre of a node, as a finger would.
  void tap(std::string_view name) {
    Node* n = find(name);
    ASSERT_NE(n, nullptr) << name;
    const Rect b = n->stage_bounds();
    stage.press(b.x + b.width / 2, b.y + b.height / 2);
    stage.release(b.x + b.width / 2, b.y + b.height / 2);
  }
  // The requests sent so far whose URL contains `endpoint`.
  size_t sent_to(std::string_view endpoint) const {
    size_t n = 0;
    for (const auto& url : http.urls()) n += url.find(endpoint) != std::string::npos ? 1 : 0;
    return n;
  }
};

}  // namespace kestrum::testing
