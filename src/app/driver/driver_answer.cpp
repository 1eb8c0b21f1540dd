#include "app/driver/driver_answer.h"

namespace kestrum {

std::string format_answer(const Json& id, const DriverAnswer& answer) {
  Json line = Json::object();
  line["id"] = id;
  line["ok"] = answer.ok;
  if (answer.ok) {
    for (const auto& [key, value] : answer.fields.items()) {
      if (key != "id" && key != "ok") line[key] = value;
    }
  } else {
    line["error"] = answer.error;
  }
  // Invalid UTF-8 from a node's text must not end the driver: replace it.
  return line.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

}  // namespace kestrum
