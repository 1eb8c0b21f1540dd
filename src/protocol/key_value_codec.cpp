/*
 * Converts between name and value pairs and text such as "a=1&b=2", leaving escapes to the percent
 * codec.
 */
#include "protocol/key_value_codec.h"

#include "protocol/percent_codec.h"

namespace kestrum::protocol {

std::string encode_key_values(const KeyValuePairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Even a pair of two empty texts writes "=", so out is empty only before the first pair.
    if (!out.empty()) out += '&';
    append_percent_encoded(out, name);
    out += '=';
    append_percent_encoded(out, value);
  }
  return out;
}

std::optional<KeyValuePairs> decode_key_values(std::string_view text) {
  KeyValuePairs pairs;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (piece.empty()) continue;
    // Only the first "=" splits: "a=b=c" gives name "a" and value "b=c".
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    auto name = percent_decode(piece.substr(0, eq));
    auto value = percent_decode(piece.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    pairs.emplace_back(std::move(*name), std::move(*value));
  }
  return pairs;
}

}  // namespace kestrum::protocol
