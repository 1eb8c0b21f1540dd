#pragma once
#include <map>
#include <string>

#include "platform/store/secure_store.h"

namespace kestrum {

// The test double: a plain map, with a switch that makes every operation refuse.
class MemoryStore final : public SecureStore {
 public:
  bool put(std::string_view key, std::string_view value) override;
  bool put_all(std::span<const StoreEntry> entries) override;
  std::optional<std::string> get(std::string_view key) override;
  bool remove(std::string_view key) override;

  void set_failing(bool failing) { failing_ = failing; }
  const std::map<std::string, std::string, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string, std::less<>> entries_;
  bool failing_ = false;
};

}  // namespace kestrum
