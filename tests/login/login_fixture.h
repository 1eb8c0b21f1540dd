#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "login/login_screen.h"
#include "shell/app_shell.h"
#include "test_platform.h"

namespace kestrum::test {

inline constexpr const char* kBase = "http://server.test";
inline constexpr const char* kAccess = "http://server.test/kestrum/access.php";

// The real root on the virtual clock with FakeHttp, showing screen 2 with its fade done.
class LoginTest : public testing::TestPlatformTest {
 protected:
  LoginTest() : TestPlatformTest({.epoch_ms = 1'700'000'000'000}) {
    shell.set_content_factory(Screen::kLogin, make_login_screen);
    shell.show_screen(Screen::kLogin);
    advance(600);
    log.take_new();
  }

  LoginScreen& screen() {
    auto* login = dynamic_cast<LoginScreen*>(shell.screen_content());
    if (login == nullptr) std::abort();  // every test starts on screen 2
    return *login;
  }
  LoginForm& form() { return screen().form(); }

  void open_form() {
    tap(screen().intro().login_button());
    advance(1000);
  }
  // Focuses the field the way a finger does, then types.
  void type_into(TextInput& field, std::string_view text) {
    tap(field);
    type(text);
  }

  // Indexes of the access requests sent so far.
  std::vector<size_t> access_requests() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < http.count(); ++i)
      if (http.request(i).url.starts_with(kAccess)) out.push_back(i);
    return out;
  }

  AppShell shell{platform, stage, ShellSettings{.base_url = kBase}};
};

}  // namespace kestrum::test
