#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "explorer/explorer.h"
#include "login/login_screen.h"
#include "shell/app_shell.h"
#include "test_platform.h"

namespace kestrum::testing {

inline constexpr const char* kExplorerBase = "http://server.test";

// The real root on the test platform, signed in and showing screen 3 with its fade done.
class ExplorerTest : public TestPlatformTest {
 protected:
  ExplorerTest() : TestPlatformTest({.epoch_ms = 1'700'000'000'000}) {
    shell.set_content_factory(Screen::kLogin, make_login_screen);
    shell.set_content_factory(Screen::kExplorer, make_explorer);
    shell.writedata("MAYA.SANTOS@KESTRUM.DEMO", "username");
    shell.writedata("1", "role");
    shell.writedata("77", "idnum");
    enter();
  }

  // Shows screen 3 afresh, answers its master list request with `masters` and lets the
  // fade-in and the overlay's dismissal end.
  void enter(const std::string& masters = "<records/>") {
    shell.show_screen(Screen::kExplorer);
    answer("master_list.php", masters);
    advance(600);
    log.take_new();
  }

  Explorer& explorer() {
    auto* e = dynamic_cast<Explorer*>(shell.screen_content());
    if (e == nullptr) std::abort();  // the tests run on screen 3
    return *e;
  }
  Overview& overview() { return explorer().overview(); }
  ExplorerHeader& header() { return explorer().header(); }
  LoadingOverlay& checking() { return overview().checking(); }

  AppShell shell{platform, stage, ShellSettings{.base_url = kExplorerBase}};
};

}  // namespace kestrum::testing
