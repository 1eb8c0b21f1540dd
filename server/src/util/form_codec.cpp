/*
 * Reads query strings and forms into ordered name-value pairs and writes answers in the same
 * shape, leaving percent escapes to the protocol codec. from_target cuts out the query and hands
 * it to parse; get then searches the pairs in order.
 */
#include "util/form_codec.h"

#include "protocol/percent_codec.h"

namespace kestrum::server {
std::optional<FormFields> FormFields::parse(std::string_view text) {
  FormFields fields;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      const size_t eq = piece.find('=');
      // Without "=", eq is npos and substr takes the whole piece as the name.
      auto name = protocol::percent_decode(piece.substr(0, eq));
      auto value = protocol::percent_decode(eq == std::string_view::npos ? std::string_view()
                                                                         : piece.substr(eq + 1));
      if (!name || !value) return std::nullopt;
      fields.fields_.emplace_back(std::move(*name), std::move(*value));
    }
    // The last piece ends at text.size(), so this steps one past it and ends the loop.
    start = end + 1;
  }
  return fields;
}

std::optional<FormFields> FormFields::from_target(std::string_view target) {
  const size_t hash = target.find('#');
  // The fragment goes first, so that a "?" behind "#" starts no query.
  if (hash != std::string_view::npos) target = target.substr(0, hash);
  const size_t question = target.find('?');
  if (question == std::string_view::npos) return FormFields{};
  return parse(target.substr(question + 1));
}

std::optional<std::string> FormFields::get(std::string_view name) const {
  for (const auto& [key, value] : fields_) {
    if (key == name) return value;
  }
  return std::nullopt;
}

KvAnswer& KvAnswer::add(std::string_view name, std::string_view value) {
  if (!body_.empty()) body_.push_back('&');
  protocol::append_percent_encoded(body_, name);
  body_.push_back('=');
  protocol::append_percent_encoded(body_, value);
  return *this;
}

}  // namespace kestrum::server
