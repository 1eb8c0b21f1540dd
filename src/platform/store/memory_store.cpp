#include "platform/store/memory_store.h"

namespace kestrum {

bool MemoryStore::put(std::string_view key, std::string_view value) {
  if (failing_) return false;
  entries_.insert_or_assign(std::string(key), std::string(value));
  return true;
}

std::optional<std::string> MemoryStore::get(std::string_view key) {
  if (failing_) return std::nullopt;
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

bool MemoryStore::remove(std::string_view key) {
  if (failing_) return false;
  auto it = entries_.find(key);
  if (it != entries_.end()) entries_.erase(it);
  return true;
}

}  // namespace kestrum
