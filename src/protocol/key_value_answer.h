#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "protocol/key_value_codec.h"

namespace kestrum::protocol {

// Flag fields whose value "no" means refusal or nothing to show.
inline constexpr std::string_view kFlagFilename = "filename";
inline constexpr std::string_view kFlagStatus = "status";

// The decoded answer of a key-value endpoint. An absent field equals no text at all.
class KeyValueAnswer {
 public:
  // None when the body is not a key-value text (see decode_key_values).
  static std::optional<KeyValueAnswer> parse(std::string_view body);

  // The first field of that name; none when absent.
  std::optional<std::string> get(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
  // Present and exactly equal (case-sensitive).
  bool equals(std::string_view name, std::string_view text) const;
  // The flag holds "no"; an absent flag is not a refusal.
  bool refused(std::string_view flag) const { return equals(flag, "no"); }
  const KeyValuePairs& fields() const { return fields_; }

 private:
  explicit KeyValueAnswer(KeyValuePairs fields) : fields_(std::move(fields)) {}
  const std::string* find(std::string_view name) const;

  KeyValuePairs fields_;
};

}  // namespace kestrum::protocol
