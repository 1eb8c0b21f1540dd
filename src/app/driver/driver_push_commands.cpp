// The push service's side, played by the script, and what the app's push client reports.
#include "app/driver/driver_session.h"

namespace kestrum {

DriverAnswer DriverSession::push(DriverArgs& args) {
  const Json* data = args.object("data");
  if (data == nullptr) return {};
  if (target_.push == nullptr) return DriverAnswer::failure("not available");
  PushNotification notification;
  for (const auto& [key, value] : data->items()) {
    // Custom data arrive as texts; other JSON values are passed in their JSON spelling.
    notification.additional_data[key] = value.is_string() ? value.get<std::string>() : value.dump();
  }
  target_.push->deliver(notification);
  return DriverAnswer::success();
}

DriverAnswer DriverSession::push_ids(DriverArgs& args) {
  const auto user_id = args.text("user_id");
  const auto registration_id = args.text("registration_id");
  if (!args.ok()) return {};
  if (target_.push == nullptr) return DriverAnswer::failure("not available");
  if (!target_.push->report_ids(*user_id, *registration_id))
    return DriverAnswer::failure("the app has not asked for its push ids");
  return DriverAnswer::success();
}

DriverAnswer DriverSession::push_status(DriverArgs&) {
  if (!target_.push_status) return DriverAnswer::failure("not available");
  const DriverPushStatus status = target_.push_status();
  Json init = nullptr;
  if (status.init) init = *status.init;
  return DriverAnswer::success({{"kind", status.kind},
                                {"init", init},
                                {"user_id", status.user_id},
                                {"registration_id", status.registration_id},
                                {"poll_waiting", status.poll_waiting},
                                {"received", status.received}});
}

}  // namespace kestrum
