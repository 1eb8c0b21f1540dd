/*
 * Keeps entries in an in-memory map and, while the failing flag is set, refuses each operation and
 * leaves the map unchanged.
 */
#include "platform/store/memory_store.h"

namespace kestrum {

bool MemoryStore::put(std::string_view key, std::string_view value) {
  // A single put is a batch of one, so both share the failing check and the overwrite rule.
  const StoreEntry entry{key, value};
  return put_all({&entry, 1});
}

bool MemoryStore::put_all(std::span<const StoreEntry> entries) {
  if (failing_) return false;
  for (const StoreEntry& e : entries)
    entries_.insert_or_assign(std::string(e.key), std::string(e.value));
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
