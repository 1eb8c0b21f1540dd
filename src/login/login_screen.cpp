/*
 * Switches between the intro and the form by swapping tap handlers: the button that starts a slide
 * is disconnected first, and the other panel's button is connected once both slides have been
 * requested. One of the two handlers is therefore connected at a time, and a second tap cannot
 * start the same slide again.
 */
#include "login/login_screen.h"

#include "shell/app_shell.h"

namespace kestrum {

LoginScreen::LoginScreen(AppShell& shell, Node& login_bg)
    : shell_(shell), intro_(shell.platform().assets, login_bg), form_(shell, login_bg) {
  intro_.login_button().on_tap().add<&LoginScreen::login_inter>(this);
}

// Either handler may be the connected one, depending on the panel last shown, so both are removed.
LoginScreen::~LoginScreen() {
  intro_.login_button().on_tap().remove<&LoginScreen::login_inter>(this);
  form_.back_button().on_tap().remove<&LoginScreen::login_intro>(this);
}

void LoginScreen::login_inter(const PointerEvent& /*event*/) {
  intro_.login_button().on_tap().remove<&LoginScreen::login_inter>(this);
  shell_.moving_forward(intro_.node(), kIntroDrift);
  shell_.moving_forward(form_.node(), form_.node().x());
  form_.back_button().on_tap().add<&LoginScreen::login_intro>(this);
}

void LoginScreen::login_intro(const PointerEvent& /*event*/) {
  form_.back_button().on_tap().remove<&LoginScreen::login_intro>(this);
  shell_.moving_back(intro_.node(), 0, kIntroBackSeconds);
  shell_.moving_back(form_.node(), form_.node().width(), kFormBackSeconds);
  intro_.login_button().on_tap().add<&LoginScreen::login_inter>(this);
}

std::unique_ptr<ScreenContent> make_login_screen(AppShell& shell, Node& login_bg) {
  return std::make_unique<LoginScreen>(shell, login_bg);
}

}  // namespace kestrum
