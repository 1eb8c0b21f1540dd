#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/multi_state_icon.h"
#include "platform/display/text_box.h"
#include "shell/app_shell.h"
#include "test_platform.h"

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

// The root on the test platform. Screens 2 and 3 get counting contents.
struct ShellFixture : TestPlatformTest {
  ShellFixture() : TestPlatformTest({.package_version = kVersion}) {}

  // Per screen: contents built, alive now, and marked pushes they got. Declared before the
  // root, whose contents count into them until it is gone.
  std::map<Screen, int> built, alive, pushes;
  std::unique_ptr<AppShell> shell = make_shell();

  std::unique_ptr<AppShell> make_shell() {
    ShellSettings settings;
    settings.base_url = kBaseUrl;
    settings.store_link = kStoreLink;
    auto s = std::make_unique<AppShell>(platform, stage, settings);
    for (Screen screen : {Screen::kLogin, Screen::kExplorer}) {
      s->set_content_factory(screen, [this, screen](AppShell&, Node&) {
        ++built[screen];
        return std::make_unique<CountingContent>(&pushes[screen], &alive[screen]);
      });
    }
    return s;
  }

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
    EXPECT_EQ(shell->current_screen(), Screen::kConnectionCheck);
    return http.count() - 1;
  }

  // The state of `error_icon`, 0 when there is none.
  int icon_state() const {
    auto* icon = find_as<MultiStateIcon>("error_icon");
    return icon != nullptr ? icon->state() : 0;
  }
};

}  // namespace kestrum::testing
