#pragma once
#include <functional>
#include <string>

namespace kestrum::server {

// Where the server writes a line about something it did on its own (a recognised retry,
// a sweep); empty to stay silent.
using LogLine = std::function<void(const std::string& line)>;

}  // namespace kestrum::server
