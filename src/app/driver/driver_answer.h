#pragma once
#include <string>

#include "app/driver/driver_request.h"

namespace kestrum {

// The result of one command: ok with its fields, or an error text.
struct DriverAnswer {
  bool ok = true;
  std::string error;
  Json fields = Json::object();

  static DriverAnswer success(Json fields = Json::object()) {
    return DriverAnswer{true, {}, std::move(fields)};
  }
  static DriverAnswer failure(std::string error) {
    return DriverAnswer{false, std::move(error), {}};
  }
};

// One answer line, without the newline: {"id":…,"ok":true,…} or {"id":…,"ok":false,"error":"…"}.
std::string format_answer(const Json& id, const DriverAnswer& answer);

}  // namespace kestrum
