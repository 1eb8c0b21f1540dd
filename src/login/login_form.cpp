#include "login/login_form.h"

#include <array>
#include <iterator>
#include <string>

#include "login/login_look.h"
#include "login/login_text.h"
#include "platform/debug_log.h"
#include "platform/display/svg_node.h"
#include "platform/loop.h"
#include "protocol/endpoints.h"
#include "protocol/exchange.h"
#include "shell/app_shell.h"

namespace kestrum {

namespace {
using namespace login_look;

constexpr double kBackTop = 40;
constexpr double kTitleTop = 112;
constexpr double kSubtitleTop = 160;
constexpr double kEmailTop = 240;
constexpr double kPasswordTop = 312;
constexpr double kButtonTop = 400;
constexpr double kStatusTop = 480;
constexpr double kHelpTop = 736;

// What an accepted sign-in must carry; an answer without them signs nobody in.
constexpr std::string_view kIdentityFields[] = {"username", "role", "idnum"};
}  // namespace

LoginForm::LoginForm(AppShell& shell, Node& parent)
    : shell_(shell), after_answer_(shell.platform().loop) {
  const AssetSource& assets = shell.platform().assets;
  root_ = parent.emplace_child<Form>("login_scene2");
  root_->add_child(load_svg_asset(assets, "login/form_background.svg", "form_art"));

  back_button_ = root_->emplace_child<Button>("back_button", "", theme::kMinTouchTarget,
                                              theme::kMinTouchTarget, artwork_button());
  back_button_->add_child(load_svg_asset(assets, "login/icon_back.svg"))->set_touchable(false);
  back_button_->set_position(kMargin - 16, kBackTop);

  add_login_text(*root_, "form_title", kFormTitle, title_format(), kMargin, kTitleTop,
                 kContentWidth);
  add_login_text(*root_, "form_subtitle", kFormSubtitle, body_format(), kMargin, kSubtitleTop,
                 kContentWidth);

  email_ = std::make_unique<LoginField>(assets, *root_, "email_field", "login/icon_email.svg",
                                        kEmailPlaceholder, kMargin, kEmailTop);
  password_ = std::make_unique<LoginField>(assets, *root_, "password_field", "login/icon_lock.svg",
                                           kPasswordPlaceholder, kMargin, kPasswordTop);

  login_button_ = root_->emplace_child<Button>("login_button", std::string(kSignIn), kContentWidth,
                                               kButtonHeight, primary_button());
  login_button_->set_position(kMargin, kButtonTop);

  loading_ = std::make_unique<BusyIndicator>(shell_.platform().loop, assets, *root_,
                                             kPanelWidth / 2, kStatusTop + 16, kBusy);
  error_ = std::make_unique<LoginErrorMessage>(assets, *root_, kMargin, kStatusTop);

  add_login_text(*root_, "form_help", kHelp, small_format(Align::kCenter), kMargin, kHelpTop,
                 kContentWidth);

  // The form waits off stage, to the right, until the intro slides it in.
  root_->set_x(kPanelWidth);

  // Entry steps: a hidden busy indicator, the fields' rules, then the handlers.
  loading_->node().set_alpha(0);
  loading_->hide();
  for (LoginField* field : {email_.get(), password_.get()}) {
    TextInput& input = field->input();
    input.set_restrict(kFieldCharacters);
    input.set_text(std::string(field->placeholder()));
    input.focus_in.add<&LoginForm::handleFocusIn>(this);
    input.focus_out.add<&LoginForm::handleFocusOut>(this);
  }
  password_->input().set_password(true);
  root_->set_fields({&email_->input(), &password_->input()});
  root_->set_main_button(login_button_);
  attach_login();
}

LoginForm::~LoginForm() {
  // The content goes before its nodes: leave no handler behind on them.
  for (LoginField* field : {email_.get(), password_.get()}) {
    field->input().focus_in.remove_receiver(this);
    field->input().focus_out.remove_receiver(this);
  }
  login_button_->on_tap().remove<&LoginForm::login_inter>(this);
}

void LoginForm::handleFocusIn(TextInput& field) {
  for (LoginField* f : {email_.get(), password_.get()})
    if (&f->input() == &field && field.text() == f->placeholder()) field.set_text("");
}

void LoginForm::handleFocusOut(TextInput& /*field*/) {
  for (LoginField* f : {email_.get(), password_.get()})
    if (f->input().text().empty()) f->input().set_text(std::string(f->placeholder()));
}

void LoginForm::attach_login() {
  login_button_->on_tap().add<&LoginForm::login_inter>(this);
  login_button_->set_enabled(true);
}

void LoginForm::detach_login() {
  login_button_->on_tap().remove<&LoginForm::login_inter>(this);
  login_button_->set_enabled(false);
}

void LoginForm::login_inter(const PointerEvent& /*event*/) {
  if (error_->node().alpha() != 0) shell_.fadeOut(error_->node());
  loading_->show();
  shell_.fadeIn(loading_->node());
  detach_login();

  const auto& id = shell_.onesignal_id();
  // The password travels in the query because the server reads it there; it is never
  // written to any log (the HTTP layer does not log addresses either).
  HttpRequest request = protocol::access_request(shell_.settings().base_url, id ? *id : "null",
                                                 email_field().text(), password_field().text());
  const WeakPtr<LoginForm> weak = weak_.get_weak_ptr();
  protocol::send_key_value(shell_.platform().http, std::move(request),
                           {.guard = weak,
                            .on_answer = bind_weak(weak, &LoginForm::onSentComplete),
                            .on_failure = bind_weak(weak, &LoginForm::ioErrorHandler)});
}

void LoginForm::show_failure() {
  shell_.fadeOut(loading_->node());
  shell_.fadeIn(error_->node());
  after_answer_.start(kAfterAnswerMs, [this] { loading_->hide(); });
}

void LoginForm::ioErrorHandler(const HttpError& /*error*/) {
  attach_login();
  show_failure();
}

void LoginForm::onSentComplete(const protocol::KeyValueAnswer& answer) {
  attach_login();
  DebugLog& log = shell_.platform().log;
  log.write("Uploaded to: " + answer.get(protocol::kFlagFilename).value_or(""));
  bool complete = true;
  for (std::string_view field : kIdentityFields) complete = complete && answer.has(field);
  if (answer.refused(protocol::kFlagFilename) || !complete) {
    show_failure();
    return;
  }
  // Who signed in is kept whole or not at all: a new name beside the previous user's id
  // would send that id, the one credential the server trusts.
  std::array<std::string, std::size(kIdentityFields)> values;
  std::array<StoreEntry, std::size(kIdentityFields)> identity;
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = *answer.get(kIdentityFields[i]);
    identity[i] = {kIdentityFields[i], values[i]};
  }
  if (!shell_.writedata_together(identity)) {
    // Without the stored identity the next start would ask again: this is no sign-in.
    log.write("The device could not keep the sign-in");
    show_failure();
    return;
  }
  log.write(shell_.getdata("username"));
  log.write(shell_.getdata("idnum"));
  after_answer_.start(kAfterAnswerMs, [this] {
    loading_->hide();
    shell_.show_screen(Screen::kSplash);
  });
}

}  // namespace kestrum
