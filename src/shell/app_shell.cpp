/*
 * Drives the application from screen to screen. show_screen retires the old screen and calls the
 * enter_ method of the new one, which installs a root node on the stage and starts whatever that
 * screen needs. Start-up runs from the logo, after a short wait, to the connection check; the
 * splash leads on to the explorer by its own timer. The stage owns the current root, while the
 * shell keeps a plain pointer to it and owns the content object working on it.
 */
#include "shell/app_shell.h"

#include "platform/debug_log.h"
#include "platform/display/button.h"
#include "platform/display/container.h"
#include "platform/display/stage.h"
#include "platform/http/http_client.h"
#include "platform/loop.h"
#include "platform/system/system.h"
#include "protocol/numbers.h"
#include "shell/device_scaling.h"
#include "shell/root_screens.h"

namespace kestrum {
namespace {

constexpr int64_t kRequestIdleTimeoutMs = 1200000;
constexpr int64_t kLogoWaitMs = 1000;
constexpr int64_t kSplashMs = 3000;

}  // namespace

AppShell::AppShell(Platform& platform, Stage& stage, ShellSettings settings)
    : platform_(platform),
      stage_(stage),
      settings_(std::move(settings)),
      store_(platform.store, platform.log),
      presets_(platform.loop, tweens_),
      push_(platform.push, settings_.push_app_id, [this] { marked_push(); }),
      watchdog_(platform.loop, platform.log),
      check_(*this, watchdog_, platform.http, settings_.base_url, appVersion_),
      logo_timer_(platform.loop),
      splash_timer_(platform.loop) {}

// Takes things down from the users to the used: the watchdog lets go of its panels, the content
// goes before the nodes it was built on, and the camera goes last because contents can reach it
// through the shell.
AppShell::~AppShell() {
  watchdog_.detach_panels();
  content_.reset();
  if (screen_root_ != nullptr) stage_.remove_child(screen_root_);
  retired_.clear();
  native_camera_.reset();
}

// A later registration for the same screen replaces the earlier one and takes effect at the next
// entry. Only the login and explorer screens look a factory up.
void AppShell::set_content_factory(Screen screen, ScreenContentFactory factory) {
  factories_[screen] = std::move(factory);
}

void AppShell::start() {
  show_screen(Screen::kLogo);
}

Node* AppShell::login_bg() const {
  return current_ == Screen::kLogin ? screen_root_ : nullptr;
}

Node* AppShell::explore_inter() const {
  return current_ == Screen::kExplorer ? screen_root_ : nullptr;
}

void AppShell::show_screen(Screen screen) {
  // kNone stands for the time before start(), so a request for it leaves the current screen in
  // place.
  if (screen == Screen::kNone) return;
  // Must come before current_ changes: leave_screen reads the old value to decide whether the
  // watchdog has panels to release.
  leave_screen();
  current_ = screen;
  switch (screen) {
    case Screen::kNone:
      break;
    case Screen::kLogo:
      enter_logo();
      break;
    case Screen::kLogin:
      enter_login_or_explorer(screen, "login_bg");
      break;
    case Screen::kExplorer:
      enter_login_or_explorer(screen, "explore_inter");
      break;
    case Screen::kSplash:
      enter_splash();
      break;
    case Screen::kUpdate:
      enter_update();
      break;
    case Screen::kConnectionCheck:
      enter_connection_check();
      break;
  }
}

void AppShell::leave_screen() {
  if (current_ == Screen::kConnectionCheck) watchdog_.detach_panels();
  if (screen_root_ == nullptr && !content_) return;
  // The event that left the screen may still be running inside it (a button's release):
  // take the screen off the stage now and drop it once that event is over.
  Retired old;
  // Moving the content out also leaves content_ null, so the next screen starts without one unless
  // its own factory supplies it.
  old.content = std::move(content_);
  if (screen_root_ != nullptr) old.root = stage_.remove_child(screen_root_);
  screen_root_ = nullptr;
  retired_.push_back(std::move(old));
  // One run of this task drops every screen retired so far, so several changes within one event
  // are covered as well. The weak pointer keeps the task from touching a shell that has been
  // destroyed in the meantime.
  platform_.loop.post(
      bind_weak(weak_.get_weak_ptr(), [](AppShell& shell) { shell.retired_.clear(); }));
}

Node& AppShell::install_root(std::unique_ptr<Node> root) {
  screen_root_ = stage_.add_child(std::move(root));
  return *screen_root_;
}

// Runs again on every retry, since retry_checker_ comes back to the logo; the scale mode and
// version are therefore read afresh each time.
void AppShell::enter_logo() {
  // A new start-up: whatever the checks before it answer no longer counts.
  check_.supersede();
  platform_.http.set_default_idle_timeout_ms(kRequestIdleTimeoutMs);
  push_.setup();
  tweens_.restart();
  scale_mode_ = scale_mode_for(platform_.system.os_description());
  appVersion_ = platform_.system.package_version();
  platform_.log.write(appVersion_);
  Node& logo = install_root(build_logo(platform_.assets));
  logo.set_alpha(0);
  fadeIn(logo);
  // The check is started first; entering the connection screen then starts the watchdog's wait for
  // its outcome.
  logo_timer_.start(kLogoWaitMs, [this] {
    check_.check_inter();
    show_screen(Screen::kConnectionCheck);
  });
}

void AppShell::enter_login_or_explorer(Screen screen, const char* root_name) {
  Node& root = install_root(std::make_unique<Container>(root_name));
  fadeIn(root);
  // Made before the content factory runs, so that contents can already find it through
  // native_camera(). A factory that returned null is asked again at the next entry.
  if (screen == Screen::kExplorer && !native_camera_ && camera_factory_) {
    native_camera_ = camera_factory_(*this);
  }
  if (auto it = factories_.find(screen); it != factories_.end() && it->second) {
    content_ = it->second(*this, root);
  }
}

void AppShell::enter_splash() {
  // With no stored idnum, getdata gives "none", and that text is what gets passed on as the group.
  push_.tag_group(getdata("idnum"));
  Node& splash = install_root(build_splash(platform_.assets, getdata("username")));
  fadeIn(splash);
  splash_timer_.start(kSplashMs, [this] { show_screen(Screen::kExplorer); });
}

void AppShell::enter_update() {
  Node& update = install_root(build_update(platform_.assets, appVersion_));
  update.set_alpha(0);
  fadeIn(update);
  if (auto* button = update.find_descendant("update_button")) {
    button->on_release().add(key_of<&AppShell::update_>(this),
                             [this](const PointerEvent&) { update_(); });
  }
}

void AppShell::enter_connection_check() {
  ConnectionCheckScreen screen = build_connection_check(platform_.assets);
  install_root(std::move(screen.root));
  // The panels are attached before revealTimer, which begins by hiding them; in the other order it
  // would not reach the new ones.
  watchdog_.attach_panels(screen.panels);
  watchdog_.revealTimer();
  if (screen.panels.retry_button != nullptr) {
    screen.panels.retry_button->on_release().add(key_of<&AppShell::retry_checker_>(this),
                                                 [this](const PointerEvent&) { retry_checker_(); });
  }
}

// Removes its handler by the same key that enter_connection_check added it under, so another
// release of this button cannot restart the logo. The alive check comes before the button is
// touched because the watchdog holds only a plain pointer to it.
void AppShell::retry_checker_() {
  if (auto* button = watchdog_.panels().retry_button;
      button != nullptr && !watchdog_.panels().alive.expired()) {
    button->on_release().remove(key_of<&AppShell::retry_checker_>(this));
  }
  show_screen(Screen::kLogo);
}

void AppShell::update_() {
  platform_.system.open_url(settings_.store_link);
}

void AppShell::marked_push() {
  // Only the explorer refreshes on a push; anywhere else it goes nowhere.
  if (current_ == Screen::kExplorer && content_) content_->on_marked_push();
}

std::string AppShell::number_text(double value) {
  return protocol::number_text(value);
}

}  // namespace kestrum
