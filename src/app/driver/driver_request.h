#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum {

using Json = nlohmann::ordered_json;

// One command line of the driver protocol: {"id":…, "cmd":"…", arguments…}.
struct DriverRequest {
  Json id;  // echoed as given; null when the line had none
  std::string cmd;
  Json body;  // the whole object, arguments included
};

// A line either gives a request or an error to answer with (and the id, when it was
// readable).
struct ParsedLine {
  std::optional<DriverRequest> request;
  Json id;
  std::string error;
};

ParsedLine parse_request_line(std::string_view line);

// Typed reads of a request's arguments. Never throws: the first problem is kept as the
// error to answer with, and later reads give nothing.
class DriverArgs {
 public:
  enum class Need { kRequired, kOptional };

  explicit DriverArgs(const Json& body) : body_(body) {}

  std::optional<std::string> text(std::string_view key, Need need = Need::kRequired);
  std::optional<double> number(std::string_view key, Need need = Need::kRequired);
  // Any number, also one that is not finite: JSON numbers beyond range, or the texts
  // "NaN", "Infinity" and "-Infinity".
  std::optional<double> any_number(std::string_view key, Need need = Need::kRequired);
  // A whole number; a fractional value is an error.
  std::optional<int64_t> integer(std::string_view key, Need need = Need::kRequired);
  // Any JSON object.
  const Json* object(std::string_view key, Need need = Need::kRequired);
  bool has(std::string_view key) const;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void fail(std::string message);

 private:
  const Json* lookup(std::string_view key, Need need);
  void wrong_type(std::string_view key, std::string_view expected);

  const Json& body_;
  std::string error_;
};

}  // namespace kestrum
