#pragma once
#include "platform/push/push_client.h"

namespace kestrum {

// A platform without push support: initialisation answers no and nothing ever arrives.
class NullPush final : public PushClient {
 public:
  void set_settings(const PushSettings&) override {}
  bool init(std::string_view) override { return false; }
  void add_notification_handler(ListenerKey, NotificationHandler) override {}
  void remove_notification_handler(ListenerKey) override {}
  void request_ids(IdsHandler) override {}
  void set_tag(std::string_view, std::string_view) override {}
};

}  // namespace kestrum
