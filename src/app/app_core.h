#pragma once
#include <memory>
#include <optional>

#include "app/app_options.h"
#include "app/capture_services.h"
#include "platform/asset_source.h"
#include "platform/display/scale_mode.h"
#include "platform/display/stage.h"
#include "platform/gesture/gesture_hub.h"
#include "platform/http/curl_http_client.h"
#include "platform/image/image_loader.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "platform/store/file_store.h"
#include "shell/app_shell.h"

namespace kestrum {

class Clock;
class DebugLog;
class System;
class PushClient;
class ScriptedPush;
class GatewayPushClient;

// Whether the store may ask the user's keyring for its key. The driver does not: it runs
// unattended, and a keyring that is slow to answer would only delay every test.
enum class KeyringUse { kAsk, kKeyFileOnly };

// Where photos come from: the camera and pictures folder of this machine, or the script.
enum class CaptureUse { kDevices, kScripted };

// The app as both programs host it: the loop, the network, the store, the stage and the
// root, over services the program chooses (clock, log, system, push).
class AppCore {
 public:
  // The push client is the kind the options name, built after the loop and destroyed
  // before it, so its thread never posts into a loop that is gone.
  AppCore(const AppOptions& options, Clock& clock, DebugLog& log, System& system,
          KeyringUse keyring, CaptureUse capture);
  ~AppCore();
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  // Shows the first screen.
  void start();

  Loop& loop() { return loop_; }
  Stage& stage() { return stage_; }
  CurlHttpClient& http() { return http_; }
  SecureStore& store() { return *store_; }
  AppShell& shell() { return shell_; }
  CaptureServices& capture() { return capture_; }
  GestureHub& gestures() { return gestures_; }
  ImageLoader& images() { return images_; }
  const AssetSource& assets() const { return assets_; }
  // Requests whose answers have not yet been delivered, picture loads and captures not yet
  // done, and the push client's register and tag calls (never its poll).
  int outstanding() const;
  PushKind push_kind() const { return push_kind_; }
  // The driver's double, or the gateway client; null for the other kinds.
  ScriptedPush* scripted_push() { return scripted_push_; }
  GatewayPushClient* gateway_push() { return gateway_push_; }
  // The answer the push client gave the last `init`, none before the first.
  std::optional<bool> push_init_answer() const { return push_init_answer_; }
  // The root's screen number (0 before the root shows one) and its stage scaling.
  int screen() const { return screen_number(shell_.current_screen()); }
  ScaleMode scale_mode() const { return shell_.scale_mode(); }

 private:
  Loop loop_;
  CurlHttpClient http_;
  ImageLoader images_;  // before the stage: its boxes go first
  std::unique_ptr<FileSecureStore> store_;
  PushKind push_kind_;
  ScriptedPush* scripted_push_ = nullptr;
  GatewayPushClient* gateway_push_ = nullptr;
  std::optional<bool> push_init_answer_;
  class RecordedPush;
  std::unique_ptr<PushClient> push_;
  Stage stage_;
  // Pages measure their text before it joins the stage: with the stage's fonts.
  OffStageText off_stage_text_{stage_.text_setup()};
  GestureHub gestures_;
  CaptureServices capture_;
  AssetSource assets_;
  Platform platform_;
  AppShell shell_;
};

}  // namespace kestrum
