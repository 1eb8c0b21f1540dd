/*
 * Sets up the push client, keeps the user id it reports and turns one marked push into a call of
 * the hook. The destructor takes the handler off under the same key that setup added it with, so
 * the two keys must stay alike.
 */
#include "shell/push_registration.h"

namespace kestrum {

PushRegistration::~PushRegistration() {
  client_.remove_notification_handler(key_of<&PushRegistration::onNotificationReceived>(this));
}

void PushRegistration::setup() {
  client_.set_settings(
      PushSettings{.auto_register = true, .in_app_alerts = false, .logging = true});
  // On a no, neither the handler nor the ids request follows, and onesignal_id keeps what it held.
  if (!client_.init(app_id_)) return;
  // The client may outlive the root: its reports go nowhere then.
  const WeakPtr<PushRegistration> weak = weak_.get_weak_ptr();
  client_.add_notification_handler(key_of<&PushRegistration::onNotificationReceived>(this),
                                   bind_weak(weak, &PushRegistration::onNotificationReceived));
  client_.request_ids(bind_weak(weak, &PushRegistration::callback));
}

void PushRegistration::callback(const std::string& user_id,
                                const std::string& /*registration_id*/) {
  onesignal_id_ = user_id;
}

void PushRegistration::onNotificationReceived(const PushNotification& notification) {
  auto foo = notification.additional_data.find("foo");
  // Key and value must both match exactly; a push with "foo" = "Bar" is ignored.
  if (foo == notification.additional_data.end() || foo->second != "bar") return;
  if (on_marked_) on_marked_();
}

void PushRegistration::tag_group(const std::string& idnum) {
  client_.set_tag("Group", idnum);
}

}  // namespace kestrum
