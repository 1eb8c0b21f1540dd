/*
 * Builds the services the app runs on and ties them together in one constructor. The loop comes
 * first, then the network, images, store, push client, stage and capture; references to them are
 * gathered in one platform object, over which the shell is built. The push client is chosen from
 * the options and wrapped so that its latest init answer can be read later. Once the screen
 * factories are registered, start hands control to the shell, and outstanding sums the work still
 * under way.
 */
#include "app/app_core.h"

#include "capture/capture_install.h"
#include "login/login_screen.h"
#include "platform/push/gateway_push_client.h"
#include "platform/push/null_push.h"
#include "platform/push/scripted_push.h"
#include "records/records_pages.h"

namespace kestrum {

// Notes the answer every `init` gives, for the driver's push_status; passes everything on.
class AppCore::RecordedPush final : public PushClient {
 public:
  // The answer is a reference to a member of AppCore that is declared before the push client, so
  // it outlives this wrapper.
  RecordedPush(std::unique_ptr<PushClient> inner, std::optional<bool>& answer)
      : inner_(std::move(inner)), answer_(answer) {}
  void set_settings(const PushSettings& settings) override { inner_->set_settings(settings); }
  bool init(std::string_view app_id) override {
    answer_ = inner_->init(app_id);
    return *answer_;
  }
  void add_notification_handler(ListenerKey key, NotificationHandler handler) override {
    inner_->add_notification_handler(key, std::move(handler));
  }
  void remove_notification_handler(ListenerKey key) override {
    inner_->remove_notification_handler(key);
  }
  void request_ids(IdsHandler handler) override { inner_->request_ids(std::move(handler)); }
  void set_tag(std::string_view tag, std::string_view value) override {
    inner_->set_tag(tag, value);
  }

 private:
  std::unique_ptr<PushClient> inner_;
  std::optional<bool>& answer_;
};

namespace {

// The caller owns the returned client, while scripted and gateway receive plain pointers to the
// concrete type. A pointer whose kind was not chosen is left untouched and so stays null.
std::unique_ptr<PushClient> make_push(const AppOptions& options, Loop& loop,
                                      const FileSecureStore& store, ScriptedPush** scripted,
                                      GatewayPushClient** gateway) {
  switch (options.push) {
    case PushKind::kScripted: {
      auto push = std::make_unique<ScriptedPush>();
      *scripted = push.get();
      // Returning moves the ownership but not the object, so the plain pointer stored above stays
      // valid for as long as the client lives.
      return push;
    }
    case PushKind::kGateway: {
      GatewayPushOptions push_options;
      push_options.base_url = options.base_url;
      push_options.credential_file = std::filesystem::path(options.data_dir) / "push.credential";
      // The credential file's key comes from the secure store, so the store has to be open before
      // the push client is made.
      push_options.key = store.master_key();
      auto push = std::make_unique<GatewayPushClient>(loop, push_options);
      *gateway = push.get();
      return push;
    }
    case PushKind::kNone:
      break;
  }
  return std::make_unique<NullPush>();
}

}  // namespace

// Members are initialised in the order the header declares them, whatever the order of this list.
// Moving one there can break the chain: the push client needs the loop and the store, the shell
// needs the platform. The two plain push pointers must also stay ahead of push_, or their null
// defaults would overwrite what make_push stored in them.
AppCore::AppCore(const AppOptions& options, Clock& clock, DebugLog& log, System& system,
                 KeyringUse keyring, CaptureUse capture)
    : loop_(clock),
      http_(loop_),
      images_(loop_, http_),
      store_(FileSecureStore::open(
          {.data_dir = options.data_dir, .use_keyring = keyring == KeyringUse::kAsk}, log)),
      push_kind_(options.push),
      push_(std::make_unique<RecordedPush>(
          make_push(options, loop_, *store_, &scripted_push_, &gateway_push_), push_init_answer_)),
      stage_(options.font_fallbacks),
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
                *push_,
                *capture_.camera,
                *capture_.library,
                *capture_.permissions,
                gestures_,
                images_,
                assets_},
      shell_(platform_, stage_, ShellSettings{.base_url = options.base_url}) {
  // The factories are registered here, before start can be called, so the shell already has them
  // when it shows its first screen.
  shell_.set_content_factory(Screen::kLogin, make_login_screen);
  shell_.set_content_factory(Screen::kExplorer, explorer_factory_with_camera(
                                                    ExplorerPages{.records = make_records_pages}));
  shell_.set_native_camera_factory(make_native_camera);
}

// Defined here because the header only declares the push client types, and deleting the owned
// client needs the complete type.
AppCore::~AppCore() = default;

int AppCore::outstanding() const {
  // The pointer is null for the scripted and null clients, which then add nothing. Two requests,
  // one picture and no capture give 3.
  return http_.outstanding() + images_.pending() + capture_.pending() +
         (gateway_push_ ? gateway_push_->outstanding() : 0);
}

void AppCore::start() {
  shell_.start();
}

}  // namespace kestrum
