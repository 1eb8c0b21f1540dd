#pragma once
#include <string>
#include <string_view>

namespace kestrum::server {

// The SHA-256 of a photo's bytes as 64 lower-case hex digits.
std::string photo_digest(std::string_view bytes);

}  // namespace kestrum::server
