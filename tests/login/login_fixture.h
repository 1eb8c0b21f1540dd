#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "login/login_screen.h"
#include "platform/capture/scripted_media_source.h"
#include "platform/capture/scripted_permissions.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/display/stage.h"
#include "platform/gesture/gesture_hub.h"
#include "platform/http/fake_http.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "platform/push/scripted_push.h"
#include "platform/store/memory_store.h"
#include "platform/system/recording_system.h"
#include "shell/app_shell.h"

namespace kestrum::test {

inline constexpr const char* kBase = "http://server.test";
inline constexpr const char* kAccess = "http://server.test/kestrum/access.php";

// The real root on the virtual clock with FakeHttp, showing screen 2 with its fade done.
class LoginTest : public ::testing::Test {
 protected:
  LoginTest() {
    shell.set_content_factory(screens::kLogin, make_login_screen);
    shell.show_screen(screens::kLogin);
    advance(600);
    log.take_new();
  }

  LoginScreen& screen() {
    auto* login = dynamic_cast<LoginScreen*>(shell.screen_content());
    if (login == nullptr) std::abort();  // every test starts on screen 2
    return *login;
  }
  LoginForm& form() { return screen().form(); }

  void advance(int64_t ms) { loop.advance(clock, ms); }
  void tap(const Node& node) {
    const Point p = node.stage_bounds().center();
    stage.press(p.x, p.y);
    stage.release(p.x, p.y);
  }
  void open_form() {
    tap(screen().intro().login_button());
    advance(1000);
  }
  // Focuses the field the way a finger does, then types.
  void type_into(TextInput& field, std::string_view text) {
    tap(field);
    stage.key_text(text);
  }
  void blur() { stage.set_focus(nullptr); }

  // Indexes of the access requests sent so far.
  std::vector<size_t> access_requests() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < http.count(); ++i)
      if (http.request(i).url.starts_with(kAccess)) out.push_back(i);
    return out;
  }

  VirtualClock clock{1'700'000'000'000};
  Loop loop{clock};
  CollectingLog log;
  FakeHttp http;
  MemoryStore store;
  RecordingSystem system{log};
  ScriptedPush push;
  Stage stage;
  ScriptedMediaSource camera{loop};
  ScriptedMediaSource library{loop};
  ScriptedPermissions permissions{loop};
  GestureHub gestures{stage};
  Platform platform{clock, loop,   log,     http,        store,   system,
                    push,  camera, library, permissions, gestures};
  AppShell shell{platform, stage, ShellSettings{.base_url = kBase}};
};

}  // namespace kestrum::test
