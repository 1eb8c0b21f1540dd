#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Standard library only: the reference server links this too.
namespace kestrum::protocol {

using KeyValuePairs = std::vector<std::pair<std::string, std::string>>;

// name=value pairs joined by "&", both sides percent-encoded: query strings, form bodies and
// key-value answers all take this form.
std::string encode_key_values(const KeyValuePairs& pairs);

// The reverse. Empty pieces (an empty body, a stray "&") carry nothing and are skipped. A
// piece without "=" or with a bad percent sequence means the text is not a key-value text
// at all (an error page, a warning printed by the server): none.
std::optional<KeyValuePairs> decode_key_values(std::string_view text);

}  // namespace kestrum::protocol
