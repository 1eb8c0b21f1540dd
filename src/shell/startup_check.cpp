/*
 * Picks the first screen after start-up from up to two server answers. check_inter sends level 1,
 * whose answer leads straight to a screen or, for a stored user on the matching version, on to
 * logout_inter and level 2. Both levels build their callbacks through handlers, with one method
 * for an answer and one for a failure. The watchdog's reveal timer is stopped before any screen
 * change, so it cannot go off over the next screen.
 */
#include "shell/startup_check.h"

#include "platform/debug_log.h"
#include "protocol/endpoints.h"
#include "shell/connection_watchdog.h"
#include "shell/preference_store.h"
#include "shell/shell_services.h"

namespace kestrum {

protocol::KeyValueHandlers StartupCheck::handlers(
    void (StartupCheck::*on_answer)(const protocol::KeyValueAnswer&),
    void (StartupCheck::*on_error)(const HttpError&)) {
  // The guard and both callbacks hold weak pointers, so a reply that comes after this object is
  // gone reaches nothing.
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
  // An earlier level 1 call is let go first, so its answer cannot move the root as well.
  level1_.detach();
  level1_ = protocol::send_key_value(
      http_, protocol::checker_request(base_url_),
      handlers(&StartupCheck::onSentComplete, &StartupCheck::ioErrorHandler));
}

void StartupCheck::onSentComplete(const protocol::KeyValueAnswer& answer) {
  DebugLog& log = shell_.log();
  // The order of the tests matters. A refusal wins over the rest, and the missing user is tested
  // before the version, so someone not signed in gets the login screen even on an outdated app.
  if (answer.refused(protocol::kFlagFilename)) {
    watchdog_.stopRevealTimer();
    shell_.preferences().wipe_profile();
    shell_.show_screen(Screen::kExplorer);
  } else if (shell_.preferences().getdata("username") == PreferenceStore::kNone) {
    watchdog_.stopRevealTimer();
    shell_.show_screen(Screen::kLogin);
  } else if (answer.get("kestrum") == app_version_) {
    log.write("Connected to server level 1 pass");
    // No stop of the timer in this branch, as logout_inter begins with it.
    logout_inter();
  } else {
    log.write("Connected to server level 1 pass");
    watchdog_.stopRevealTimer();
    shell_.show_screen(Screen::kUpdate);
  }
}

void StartupCheck::ioErrorHandler(const HttpError& /*error*/) {
  shell_.log().write("Connected to server level 1 fail");
  watchdog_.stopRevealTimer();
  watchdog_.noConnection();
}

void StartupCheck::logout_inter() {
  watchdog_.stopRevealTimer();
  level2_.detach();
  level2_ = protocol::send_key_value(
      http_, protocol::force_logout_request(base_url_, shell_.preferences().getdata("idnum")),
      handlers(&StartupCheck::onSentCompleteLogout, &StartupCheck::ioErrorHandlerLogout));
}

void StartupCheck::onSentCompleteLogout(const protocol::KeyValueAnswer& answer) {
  shell_.log().write("Connected to server level 2 pass");
  // The username is read again, since the stored profile may have changed while the call was under
  // way.
  if (answer.refused(protocol::kFlagFilename) ||
      shell_.preferences().getdata("username") == PreferenceStore::kNone) {
    shell_.preferences().wipe_profile();
    shell_.show_screen(Screen::kLogin);
  } else {
    watchdog_.stopRevealTimer();
    shell_.show_screen(Screen::kExplorer);
  }
}

void StartupCheck::ioErrorHandlerLogout(const HttpError& /*error*/) {
  shell_.log().write("Connected to server level 2 fail");
  // Level 1 has already accepted this version and found a user, so a lost level 2 answer does not
  // keep them out.
  watchdog_.stopRevealTimer();
  shell_.show_screen(Screen::kExplorer);
}

}  // namespace kestrum
