#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrum {

// The whole content of a regular file; none when it cannot be read, is not a regular file
// or holds more than `max_bytes`.
std::optional<std::vector<uint8_t>> read_file_bytes(const std::string& path, uint64_t max_bytes);

}  // namespace kestrum
