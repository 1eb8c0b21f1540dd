// Commands on the app's own state: screen, log, store, opened URLs.
#include "app/driver/driver_session.h"

namespace kestrum {

DriverAnswer DriverSession::log(DriverArgs&) {
  return DriverAnswer::success({{"lines", target_.log.take_new()}});
}

DriverAnswer DriverSession::store_get(DriverArgs& args) {
  const auto key = args.text("key");
  if (!key) return {};
  // The app's own reading of a missing key.
  return DriverAnswer::success({{"value", target_.store.get(*key).value_or("none")}});
}

DriverAnswer DriverSession::store_set(DriverArgs& args) {
  const auto key = args.text("key");
  const auto value = args.text("value");
  if (!key || !value) return {};
  if (!target_.store.put(*key, *value)) return DriverAnswer::failure("the store refused the write");
  return DriverAnswer::success();
}

DriverAnswer DriverSession::opened(DriverArgs&) {
  return DriverAnswer::success({{"urls", target_.opened_urls()}});
}

}  // namespace kestrum
