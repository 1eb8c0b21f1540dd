#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrum::server {

// Named text fields of a query string or a URL-encoded form, in their order.
class FormFields {
 public:
  // Splits at "&" and at the first "=" of each piece, percent-decoding names and values
  // ("+" is a space). A piece without "=" (the app's cache-busting stamp) becomes a name
  // with an empty value. Nothing when an escape is malformed.
  static std::optional<FormFields> parse(std::string_view text);
  // The query part of a request target ("/path?query#fragment").
  static std::optional<FormFields> from_target(std::string_view target);

  // The first value given for `name`, if any.
  std::optional<std::string> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& all() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// The key-value answer: name=value pairs joined by "&", both sides percent-encoded
// by the app's own codec.
class KvAnswer {
 public:
  KvAnswer& add(std::string_view name, std::string_view value);
  const std::string& body() const { return body_; }

 private:
  std::string body_;
};

}  // namespace kestrum::server
