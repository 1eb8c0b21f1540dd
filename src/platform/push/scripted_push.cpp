#include "platform/push/scripted_push.h"

namespace kestrum {

bool ScriptedPush::init(std::string_view app_id) {
  init_app_ids_.emplace_back(app_id);
  return init_answer_;
}

void ScriptedPush::add_notification_handler(ListenerKey key, NotificationHandler handler) {
  received_.add(key, std::move(handler));
}

void ScriptedPush::set_tag(std::string_view tag, std::string_view value) {
  tags_.emplace_back(std::string(tag), std::string(value));
}

bool ScriptedPush::report_ids(const std::string& user_id, const std::string& registration_id) {
  if (!ids_handler_) return false;
  reported_ids_ = {user_id, registration_id};
  // A copy, so a handler that asks again cannot pull the function from under itself.
  auto handler = ids_handler_;
  handler(user_id, registration_id);
  return true;
}

}  // namespace kestrum
