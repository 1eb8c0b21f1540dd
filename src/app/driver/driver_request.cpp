#include "app/driver/driver_request.h"

#include <cmath>
#include <limits>

namespace kestrum {

ParsedLine parse_request_line(std::string_view line) {
  ParsedLine out;
  Json body = Json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) {
    out.error = "malformed line: not a JSON object";
    return out;
  }
  if (!body.is_object()) {
    out.error = "malformed line: expected a JSON object";
    return out;
  }
  if (auto it = body.find("id"); it != body.end()) out.id = *it;
  auto cmd = body.find("cmd");
  if (cmd == body.end()) {
    out.error = "missing \"cmd\"";
    return out;
  }
  if (!cmd->is_string()) {
    out.error = "\"cmd\" must be a string";
    return out;
  }
  out.request = DriverRequest{out.id, cmd->get<std::string>(), std::move(body)};
  return out;
}

bool DriverArgs::has(std::string_view key) const {
  auto it = body_.find(key);
  return it != body_.end() && !it->is_null();
}

void DriverArgs::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
}

const Json* DriverArgs::lookup(std::string_view key, Need need) {
  if (!ok()) return nullptr;
  auto it = body_.find(key);
  if (it == body_.end() || it->is_null()) {
    if (need == Need::kRequired) fail("missing argument \"" + std::string(key) + "\"");
    return nullptr;
  }
  return &*it;
}

void DriverArgs::wrong_type(std::string_view key, std::string_view expected) {
  fail("argument \"" + std::string(key) + "\" must be " + std::string(expected));
}

std::optional<std::string> DriverArgs::text(std::string_view key, Need need) {
  const Json* v = lookup(key, need);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) {
    wrong_type(key, "a string");
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<double> DriverArgs::number(std::string_view key, Need need) {
  const Json* v = lookup(key, need);
  if (v == nullptr) return std::nullopt;
  if (!v->is_number() || !std::isfinite(v->get<double>())) {
    wrong_type(key, "a number");
    return std::nullopt;
  }
  return v->get<double>();
}

std::optional<double> DriverArgs::any_number(std::string_view key, Need need) {
  const Json* v = lookup(key, need);
  if (v == nullptr) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<double>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  }
  wrong_type(key, "a number");
  return std::nullopt;
}

std::optional<int64_t> DriverArgs::integer(std::string_view key, Need need) {
  const Json* v = lookup(key, need);
  if (v == nullptr) return std::nullopt;
  if (v->is_number_integer()) {
    if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
      wrong_type(key, "a whole number in range");
      return std::nullopt;
    }
    return v->get<int64_t>();
  }
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // 2^63 as a double: anything at or beyond it does not fit.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2233720368547758e18)
      return static_cast<int64_t>(d);
  }
  wrong_type(key, "a whole number");
  return std::nullopt;
}

const Json* DriverArgs::object(std::string_view key, Need need) {
  const Json* v = lookup(key, need);
  if (v == nullptr) return nullptr;
  if (!v->is_object()) {
    wrong_type(key, "an object");
    return nullptr;
  }
  return v;
}

}  // namespace kestrum
