#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrum {

// One key and the value to store under it, for a write of several entries at once.
struct StoreEntry {
  std::string_view key;
  std::string_view value;
};

// The app's private key-value store. Values are byte strings (the shell stores UTF-8 text).
// Every write is durable before it returns. Failures are values: false, or no entry.
class SecureStore {
 public:
  virtual ~SecureStore() = default;
  // Replaces any earlier entry under `key`.
  virtual bool put(std::string_view key, std::string_view value) = 0;
  // Every entry in one durable step: when it returns, either all of them are stored or, on
  // false, none is, whatever happens to the process or the device meanwhile.
  virtual bool put_all(std::span<const StoreEntry> entries) = 0;
  // The stored bytes, or nothing when the key has no entry.
  virtual std::optional<std::string> get(std::string_view key) = 0;
  // Removing a key with no entry succeeds and changes nothing.
  virtual bool remove(std::string_view key) = 0;
};

}  // namespace kestrum
