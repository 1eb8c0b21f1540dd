#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/signal.h"

namespace kestrum {

// Given before initialisation; they apply to the initialisation that follows.
struct PushSettings {
  bool auto_register = true;
  bool in_app_alerts = false;
  bool logging = true;
};

// The custom fields the sender attached to a notification (its message is not part of it).
struct PushNotification {
  std::map<std::string, std::string, std::less<>> additional_data;
};

// What the app asks of the push service's client. Reports arrive on the loop's thread.
class PushClient {
 public:
  using NotificationHandler = std::function<void(const PushNotification&)>;
  using IdsHandler =
      std::function<void(const std::string& user_id, const std::string& registration_id)>;

  virtual ~PushClient() = default;

  virtual void set_settings(const PushSettings& settings) = 0;
  // Yes when the client is ready (at once when it was ready already); no where push is not
  // supported or the client cannot start.
  virtual bool init(std::string_view app_id) = 0;
  // Keyed by the handler's identity: registering the same key again changes nothing.
  virtual void add_notification_handler(ListenerKey key, NotificationHandler handler) = 0;
  // Removing a key that is not there changes nothing. A receiver removes its handler when
  // it goes, so a later receiver at the same address can register its own.
  virtual void remove_notification_handler(ListenerKey key) = 0;
  // The handler may be called more than once while the registration completes; a later
  // request replaces the earlier handler.
  virtual void request_ids(IdsHandler handler) = 0;
  // Fire and forget.
  virtual void set_tag(std::string_view tag, std::string_view value) = 0;
};

}  // namespace kestrum
