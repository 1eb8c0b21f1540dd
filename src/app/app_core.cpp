#include "app/app_core.h"

#include "explorer/explorer.h"
#include "login/login_screen.h"

namespace kestrum {

AppCore::AppCore(const AppOptions& options, Clock& clock, DebugLog& log, System& system,
                 PushClient& push, KeyringUse keyring, CaptureUse capture)
    : loop_(clock),
      http_(loop_),
      images_(loop_, http_),
      store_(FileSecureStore::open(
          {.data_dir = options.data_dir, .use_keyring = keyring == KeyringUse::kAsk}, log)),
      gestures_(stage_),
      capture_(capture == CaptureUse::kDevices
                   ? make_device_capture(options, loop_, stage_, log)
                   : make_scripted_capture(options, loop_, stage_, log)),
      assets_(AssetSource::for_program(current_program_path())),
      platform_{clock,
                loop_,
                log,
                http_,
                *store_,
                system,
                push,
                *capture_.camera,
                *capture_.library,
                *capture_.permissions,
                gestures_,
                images_,
                assets_},
      shell_(platform_, stage_, ShellSettings{.base_url = options.base_url}) {
  shell_.set_content_factory(Screen::kLogin, make_login_screen);
  shell_.set_content_factory(Screen::kExplorer, make_explorer);
}

AppCore::~AppCore() = default;

void AppCore::start() {
  shell_.start();
}

}  // namespace kestrum
