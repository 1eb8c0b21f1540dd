#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/push/push_client.h"
#include "platform/weak.h"

namespace kestrum {

// The app's side of the push service: set-up on every start-up, the device's push user id,
// the "Group" tag after a login, and the marked push that refreshes the explorer's badge.
class PushRegistration {
 public:
  // Called for a push whose custom data carry "foo" = "bar".
  using MarkedPushHook = std::function<void()>;

  PushRegistration(PushClient& client, std::string app_id, MarkedPushHook on_marked)
      : client_(client), app_id_(std::move(app_id)), on_marked_(std::move(on_marked)) {}
  ~PushRegistration();
  PushRegistration(const PushRegistration&) = delete;
  PushRegistration& operator=(const PushRegistration&) = delete;

  // Settings, initialisation, and on a yes the notification handler and the ids request.
  void setup();
  // The client reports the device's ids; the latest user id wins.
  void callback(const std::string& user_id, const std::string& registration_id);
  void onNotificationReceived(const PushNotification& notification);
  void tag_group(const std::string& idnum);

  const std::optional<std::string>& onesignal_id() const { return onesignal_id_; }

 private:
  PushClient& client_;
  std::string app_id_;
  MarkedPushHook on_marked_;
  std::optional<std::string> onesignal_id_;
  WeakPtrFactory<PushRegistration> weak_{this};  // last
};

}  // namespace kestrum
