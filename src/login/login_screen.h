#pragma once
#include "login/login_form.h"
#include "login/login_intro_panel.h"
#include "shell/screen_content.h"

namespace kestrum {

class AppShell;

// Screen 2's content under the root's `login_bg`: the intro panel and, over it, the form
// panel that slides in from the right.
class LoginScreen : public ScreenContent {
 public:
  static constexpr double kIntroDrift = 50;
  static constexpr double kIntroBackSeconds = 0.5;
  static constexpr double kFormBackSeconds = 1.0;

  LoginScreen(AppShell& shell, Node& login_bg);
  ~LoginScreen() override;

  LoginIntroPanel& intro() { return intro_; }
  LoginForm& form() { return form_; }

  // Tap on the intro's login button: the form slides in.
  void login_inter(const PointerEvent& event);
  // Tap on the form's back button: the form slides out again.
  void login_intro(const PointerEvent& event);

 private:
  AppShell& shell_;
  LoginIntroPanel intro_;
  LoginForm form_;
};

// The factory the host registers for screen 2.
std::unique_ptr<ScreenContent> make_login_screen(AppShell& shell, Node& login_bg);

}  // namespace kestrum
