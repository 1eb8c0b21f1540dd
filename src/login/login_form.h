#pragma once
#include <functional>
#include <memory>
#include <string_view>

#include "login/login_error_message.h"
#include "login/login_field.h"
#include "platform/display/button.h"
#include "platform/display/form.h"
#include "platform/http/http_client.h"
#include "platform/one_shot_timer.h"
#include "platform/weak.h"
#include "protocol/key_value_answer.h"
#include "shell/busy_indicator.h"

namespace kestrum {

class AppShell;

// `login_scene2`: the sign-in form. It sends the access request, stores who signed in and
// moves the root on to the welcome splash. One request at a time: the login button is
// detached (and dimmed) while a request is out.
class LoginForm {
 public:
  static constexpr int64_t kAfterAnswerMs = 1000;

  // Builds the form under `parent`, placed to the right of the stage.
  LoginForm(AppShell& shell, Node& parent);
  ~LoginForm();
  LoginForm(const LoginForm&) = delete;
  LoginForm& operator=(const LoginForm&) = delete;

  Node& node() const { return *root_; }
  Button& login_button() const { return *login_button_; }
  Button& back_button() const { return *back_button_; }
  TextInput& email_field() const { return email_->input(); }
  TextInput& password_field() const { return password_->input(); }
  Node& loading() const { return loading_->node(); }
  Node& error() const { return error_->node(); }

  // Placeholders: entering a field that shows its placeholder empties it; leaving either
  // field gives every empty field its placeholder back.
  void handleFocusIn(TextInput& field);
  void handleFocusOut(TextInput& field);
  // Tap on the form's login button: sends the access request.
  void login_inter(const PointerEvent& event);
  void onSentComplete(const protocol::KeyValueAnswer& answer);
  void ioErrorHandler(const HttpError& error);

 private:
  void attach_login();
  void detach_login();
  void show_failure();

  AppShell& shell_;
  Form* root_ = nullptr;
  Button* back_button_ = nullptr;
  Button* login_button_ = nullptr;
  std::unique_ptr<LoginField> email_;
  std::unique_ptr<LoginField> password_;
  std::unique_ptr<BusyIndicator> loading_;
  std::unique_ptr<LoginErrorMessage> error_;
  // What follows an answer, a second later.
  OneShotTimer after_answer_;
  WeakPtrFactory<LoginForm> weak_{this};  // last
};

}  // namespace kestrum
