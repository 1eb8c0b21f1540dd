/*
 * Plays a push client in memory. Calls made by the code under test are stored in plain members,
 * while the scripting methods act the gateway's part: they emit through the signal that holds the
 * registered handlers, or call the stored ids handler. The inspection getters then read back what
 * was stored.
 */
#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "platform/push/push_client.h"

namespace kestrum {

// The test and driver double: answers init as told, records settings and tags, and lets
// the test deliver notifications and report ids.
class ScriptedPush final : public PushClient {
 public:
  explicit ScriptedPush(bool init_answer = true) : init_answer_(init_answer) {}

  void set_settings(const PushSettings& settings) override { settings_ = settings; }
  bool init(std::string_view app_id) override;
  void add_notification_handler(ListenerKey key, NotificationHandler handler) override;
  void remove_notification_handler(ListenerKey key) override { received_.remove(key); }
  // Calls nothing yet: the handler runs when report_ids is called. One handler is kept, so a
  // second request replaces the first.
  void request_ids(IdsHandler handler) override { ids_handler_ = std::move(handler); }
  void set_tag(std::string_view tag, std::string_view value) override;

  // Scripting.
  void set_init_answer(bool yes) { init_answer_ = yes; }
  // Counts before emitting, so a handler that reads delivered() finds its own notification
  // included. The count also rises when no handler is registered.
  void deliver(const PushNotification& notification) {
    ++delivered_;
    received_.emit(notification);
  }
  // False when nobody asked for the ids yet.
  bool report_ids(const std::string& user_id, const std::string& registration_id);

  // Inspection.
  const std::optional<PushSettings>& settings() const { return settings_; }
  const std::vector<std::string>& init_app_ids() const { return init_app_ids_; }
  const std::vector<std::pair<std::string, std::string>>& tags() const { return tags_; }
  size_t handler_count() const { return received_.size(); }
  bool ids_requested() const { return static_cast<bool>(ids_handler_); }
  // Both strings stay empty until report_ids finds a handler to call.
  const std::pair<std::string, std::string>& reported_ids() const { return reported_ids_; }
  int delivered() const { return delivered_; }

 private:
  bool init_answer_;
  std::optional<PushSettings> settings_;
  std::vector<std::string> init_app_ids_;
  std::vector<std::pair<std::string, std::string>> tags_;
  Signal<const PushNotification&> received_;
  IdsHandler ids_handler_;
  std::pair<std::string, std::string> reported_ids_;
  int delivered_ = 0;
};

}  // namespace kestrum
