#pragma once
#include <string>

#include "platform/http/http_client.h"
#include "platform/weak.h"
#include "protocol/exchange.h"
#include "protocol/key_value_answer.h"

namespace kestrum {

class ConnectionWatchdog;
class ShellServices;

// The start-up check in two levels. Level 1 asks whether to drop the stored profile and
// which version is current; level 2 whether the server has signed this user out. The
// answers move the root to the login screen, the explorer or the update screen.
class StartupCheck {
 public:
  // `base_url` and `app_version` are read at each check: the owner keeps them.
  StartupCheck(ShellServices& shell, ConnectionWatchdog& watchdog, HttpClient& http,
               const std::string& base_url, const std::string& app_version)
      : shell_(shell),
        watchdog_(watchdog),
        http_(http),
        base_url_(base_url),
        app_version_(app_version) {}
  StartupCheck(const StartupCheck&) = delete;
  StartupCheck& operator=(const StartupCheck&) = delete;

  // Level 1: sends "checker.php".
  void check_inter();
  void onSentComplete(const protocol::KeyValueAnswer& answer);
  void ioErrorHandler(const HttpError& error);
  // Level 2: stops the watchdog, then sends "force_logout.php" with the stored "idnum".
  void logout_inter();
  void onSentCompleteLogout(const protocol::KeyValueAnswer& answer);
  void ioErrorHandlerLogout(const HttpError& error);

  // A new start-up began: answers to checks sent before it are ignored.
  void supersede();

 private:
  protocol::KeyValueHandlers handlers(
      void (StartupCheck::*on_answer)(const protocol::KeyValueAnswer&),
      void (StartupCheck::*on_error)(const HttpError&));

  ShellServices& shell_;
  ConnectionWatchdog& watchdog_;
  HttpClient& http_;
  const std::string& base_url_;
  const std::string& app_version_;
  HttpCall level1_;
  HttpCall level2_;
  WeakPtrFactory<StartupCheck> weak_{this};  // last
};

}  // namespace kestrum
