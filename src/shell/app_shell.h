#pragma once
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/display/node.h"
#include "platform/display/scale_mode.h"
#include "platform/one_shot_timer.h"
#include "platform/platform.h"
#include "platform/push/push_client.h"
#include "platform/weak.h"
#include "shell/connection_watchdog.h"
#include "shell/native_camera.h"
#include "shell/preference_store.h"
#include "shell/presets.h"
#include "shell/push_registration.h"
#include "shell/screen.h"
#include "shell/screen_content.h"
#include "shell/shell_services.h"
#include "shell/shell_settings.h"
#include "shell/startup_check.h"
#include "shell/tween_registry.h"

namespace kestrum {

class Node;
class Stage;

// The application root. It shows exactly one of the six screens at a time, building each
// afresh on entry and dropping it on leaving, runs the start-up, and holds what every part
// of the app reaches through it: the store, the presets, the push user id, the version.
class AppShell final : public ShellServices {
 public:
  AppShell(Platform& platform, Stage& stage, ShellSettings settings = {});
  ~AppShell();
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // The contents of screen 2 (under `login_bg`) and 3 (under `explore_inter`) come from
  // the host; register them before start(). Without one the screen shows its bare root.
  void set_content_factory(Screen screen, ScreenContentFactory factory);
  // How `native_camera` is made; register it before start(). It is made at the first entry
  // to screen 3, before that screen's contents, so that its permission questions come when
  // a signed-in user starts working.
  void set_native_camera_factory(NativeCameraFactory factory) {
    camera_factory_ = std::move(factory);
  }
  // The capture component, or nullptr before the first entry to screen 3 (or without one).
  NativeCamera* native_camera() const { return native_camera_.get(); }

  // Enters the logo screen.
  void start();
  // Leaves the current screen and enters `screen` at once.
  void show_screen(Screen screen) override;
  // Screen::kNone before start().
  Screen current_screen() const { return current_; }
  ScaleMode scale_mode() const { return scale_mode_; }

  // The current screen's root node and content object (nullptr before start()).
  Node* screen_root() const { return screen_root_; }
  ScreenContent* screen_content() const { return content_.get(); }
  // The roots of screens 2 and 3 while shown, nullptr otherwise.
  Node* login_bg() const;
  Node* explore_inter() const;

  // The secure store: value first, then key; "none" for a missing key.
  bool writedata(std::string_view value, std::string_view key) {
    return store_.writedata(value, key);
  }
  // Numbers are stored in their shortest decimal text form ("0", "12", "2.5").
  template <class Number>
  requires std::is_arithmetic_v<Number>
  bool writedata(Number value, std::string_view key) {
    return store_.writedata(number_text(static_cast<double>(value)), key);
  }
  // Values that belong together, in one durable step: all stored, or (false) none.
  bool writedata_together(std::span<const StoreEntry> entries) {
    return store_.writedata_together(entries);
  }
  std::string getdata(std::string_view key) { return store_.getdata(key); }
  bool removedata(std::string_view key) { return store_.removedata(key); }
  void wipe_profile() { store_.wipe_profile(); }
  PreferenceStore& preferences() override { return store_; }
  DebugLog& log() override { return platform_.log; }

  // The animation presets and their registry.
  void fadeIn(Node& node) { presets_.fadeIn(node); }
  void fadeOut(Node& node) { presets_.fadeOut(node); }
  void bounce(Node& node) { presets_.bounce(node); }
  void moving_forward(Node& node, double distance) { presets_.moving_forward(node, distance); }
  void moving_back(Node& node, double target_x, double duration_s) {
    presets_.moving_back(node, target_x, duration_s);
  }
  const std::vector<std::unique_ptr<Tween>>& myTween() const { return tweens_.myTween(); }
  int tween_count() const { return tweens_.tween_count(); }

  // Push: the device's push user id once the client reported it.
  const std::optional<std::string>& onesignal_id() const { return push_.onesignal_id(); }
  PushRegistration& push_registration() { return push_; }

  // The installed version, as the build declares it (read at each start-up).
  const std::string& appVersion() const { return appVersion_; }

  // The start-up check and the watchdog of screen 6.
  StartupCheck& startup_check() { return check_; }
  ConnectionWatchdog& watchdog() { return watchdog_; }
  // Handler of `retry_button` on screen 6: detaches itself, then shows screen 1.
  void retry_checker_();
  // Handler of `update_button` on screen 5: opens the store page in the browser.
  void update_();

  Platform& platform() { return platform_; }
  Stage& stage() { return stage_; }
  const ShellSettings& settings() const { return settings_; }

 private:
  void leave_screen();
  void enter_logo();
  void enter_login_or_explorer(Screen screen, const char* root_name);
  void enter_splash();
  void enter_update();
  void enter_connection_check();
  Node& install_root(std::unique_ptr<Node> root);
  void marked_push();
  static std::string number_text(double value);

  Platform& platform_;
  Stage& stage_;
  ShellSettings settings_;
  PreferenceStore store_;
  TweenRegistry tweens_;
  Presets presets_;
  PushRegistration push_;
  ConnectionWatchdog watchdog_;
  StartupCheck check_;
  std::map<Screen, ScreenContentFactory> factories_;
  NativeCameraFactory camera_factory_;

  Screen current_ = Screen::kNone;
  ScaleMode scale_mode_ = ScaleMode::kFill;
  std::string appVersion_;
  Node* screen_root_ = nullptr;
  std::unique_ptr<ScreenContent> content_;
  // Kept for the process; goes after every screen's content.
  std::unique_ptr<NativeCamera> native_camera_;
  // Screens just left, dropped once the event that left them has finished running; the
  // content goes before its nodes.
  struct Retired {
    std::unique_ptr<Node> root;
    std::unique_ptr<ScreenContent> content;
  };
  std::vector<Retired> retired_;

  // The logo's and the splash's waits.
  OneShotTimer logo_timer_;
  OneShotTimer splash_timer_;
  WeakPtrFactory<AppShell> weak_{this};  // last
};

}  // namespace kestrum
