#include "shell/startup_check.h"

#include "platform/debug_log.h"
#include "protocol/endpoints.h"
#include "shell/app_shell.h"

namespace kestrum {

protocol::KeyValueHandlers StartupCheck::handlers(
    void (StartupCheck::*on_answer)(const protocol::KeyValueAnswer&),
    void (StartupCheck::*on_error)(const HttpError&)) {
  const WeakPtr<StartupCheck> weak = weak_.get_weak_ptr();
  return {.guard = weak,
          .on_answer = bind_weak(weak, on_answer),
          .on_failure = bind_weak(weak, on_error)};
}

void StartupCheck::supersede() {
  level1_.detach();
  level2_.detach();
}

void StartupCheck::check_inter() {
  level1_.detach();
  level1_ = protocol::send_key_value(
      shell_.platform().http, protocol::checker_request(shell_.settings().base_url),
      handlers(&StartupCheck::onSentComplete, &StartupCheck::ioErrorHandler));
}

void StartupCheck::onSentComplete(const protocol::KeyValueAnswer& answer) {
  DebugLog& log = shell_.platform().log;
  if (answer.refused(protocol::kFlagFilename)) {
    shell_.stopRevealTimer();
    shell_.wipe_profile();
    shell_.show_screen(screens::kExplorer);
  } else if (shell_.getdata("username") == PreferenceStore::kNone) {
    shell_.stopRevealTimer();
    shell_.show_screen(screens::kLogin);
  } else if (answer.get("kestrum") == shell_.appVersion()) {
    log.write("Connected to server level 1 pass");
    logout_inter();
  } else {
    log.write("Connected to server level 1 pass");
    shell_.stopRevealTimer();
    shell_.show_screen(screens::kUpdate);
  }
}

void StartupCheck::ioErrorHandler(const HttpError& /*error*/) {
  shell_.platform().log.write("Connected to server level 1 fail");
  shell_.stopRevealTimer();
  shell_.noConnection();
}

void StartupCheck::logout_inter() {
  shell_.stopRevealTimer();
  level2_.detach();
  level2_ = protocol::send_key_value(
      shell_.platform().http,
      protocol::force_logout_request(shell_.settings().base_url, shell_.getdata("idnum")),
      handlers(&StartupCheck::onSentCompleteLogout, &StartupCheck::ioErrorHandlerLogout));
}

void StartupCheck::onSentCompleteLogout(const protocol::KeyValueAnswer& answer) {
  shell_.platform().log.write("Connected to server level 2 pass");
  if (answer.refused(protocol::kFlagFilename) ||
      shell_.getdata("username") == PreferenceStore::kNone) {
    shell_.wipe_profile();
    shell_.show_screen(screens::kLogin);
  } else {
    shell_.stopRevealTimer();
    shell_.show_screen(screens::kExplorer);
  }
}

void StartupCheck::ioErrorHandlerLogout(const HttpError& /*error*/) {
  shell_.platform().log.write("Connected to server level 2 fail");
  shell_.stopRevealTimer();
  shell_.show_screen(screens::kExplorer);
}

}  // namespace kestrum
