/*
 * Looks up decoded pairs by name; get() and equals() both rest on find(), a linear scan in
 * received order.
 */
#include "protocol/key_value_answer.h"

namespace kestrum::protocol {

std::optional<KeyValueAnswer> KeyValueAnswer::parse(std::string_view body) {
  auto pairs = decode_key_values(body);
  if (!pairs) return std::nullopt;
  return KeyValueAnswer(std::move(*pairs));
}

// The pointer refers into fields_, so it must not outlive this object; get() returns a copy
// instead.
const std::string* KeyValueAnswer::find(std::string_view name) const {
  for (const auto& [key, value] : fields_) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::optional<std::string> KeyValueAnswer::get(std::string_view name) const {
  const std::string* value = find(name);
  if (!value) return std::nullopt;
  return *value;
}

bool KeyValueAnswer::equals(std::string_view name, std::string_view text) const {
  const std::string* value = find(name);
  return value && *value == text;
}

}  // namespace kestrum::protocol
