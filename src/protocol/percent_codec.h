#pragma once
#include <optional>
#include <string>
#include <string_view>

// Standard library only: the reference server links this too.
namespace kestrum::protocol {

// RFC 3986 query component: unreserved characters stay, every other byte becomes %XX
// (upper-case hex).
std::string percent_encode(std::string_view value);
void append_percent_encoded(std::string& out, std::string_view value);

enum class PlusMeans { kPlus, kSpace };

// Strict decoding: a "%" not followed by two hex digits makes the text unreadable (none).
// In answers and forms "+" stands for a space; in a path it stays a plus.
std::optional<std::string> percent_decode(std::string_view text,
                                          PlusMeans plus = PlusMeans::kSpace);

}  // namespace kestrum::protocol
