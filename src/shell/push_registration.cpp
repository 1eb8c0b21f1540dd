#include "shell/push_registration.h"

namespace kestrum {

PushRegistration::~PushRegistration() {
  client_.remove_notification_handler(key_of<&PushRegistration::onNotificationReceived>(this));
}

void PushRegistration::setup() {
  client_.set_settings(
      PushSettings{.auto_register = true, .in_app_alerts = false, .logging = true});
  if (!client_.init(app_id_)) return;
  // The client may outlive the root: its reports find the token expired then.
  const WeakToken alive = weak_.token();
  client_.add_notification_handler(key_of<&PushRegistration::onNotificationReceived>(this),
                                   [this, alive](const PushNotification& n) {
                                     if (!alive.expired()) onNotificationReceived(n);
                                   });
  client_.request_ids([this, alive](const std::string& user_id, const std::string& reg_id) {
    if (!alive.expired()) callback(user_id, reg_id);
  });
}

void PushRegistration::callback(const std::string& user_id,
                                const std::string& /*registration_id*/) {
  onesignal_id_ = user_id;
}

void PushRegistration::onNotificationReceived(const PushNotification& notification) {
  auto foo = notification.additional_data.find("foo");
  if (foo == notification.additional_data.end() || foo->second != "bar") return;
  if (on_marked_) on_marked_();
}

void PushRegistration::tag_group(const std::string& idnum) {
  client_.set_tag("Group", idnum);
}

}  // namespace kestrum
