/*
 * Wraps the secure store with text clean-up on reading and a log line for each refused write or
 * removal. Log lines name the keys but leave out the values.
 */
#include "shell/preference_store.h"

#include "platform/debug_log.h"
#include "platform/store/secure_store.h"
#include "platform/utf8.h"

namespace kestrum {
std::string decode_utf8(std::string_view bytes) {
  return utf8_sanitize(bytes);
}

bool PreferenceStore::writedata(std::string_view value, std::string_view key) {
  if (store_.put(key, value)) return true;
  log_.write("secure store refused to write " + std::string(key));
  return false;
}

bool PreferenceStore::writedata_together(std::span<const StoreEntry> entries) {
  if (store_.put_all(entries)) return true;
  std::string keys;
  for (const StoreEntry& e : entries) keys += (keys.empty() ? "" : ", ") + std::string(e.key);
  log_.write("secure store refused to write " + keys);
  return false;
}

// A stored "none" reads the same as a missing key, so callers cannot tell the two apart.
std::string PreferenceStore::getdata(std::string_view key) {
  auto value = store_.get(key);
  if (!value) return std::string(kNone);
  return decode_utf8(*value);
}

bool PreferenceStore::removedata(std::string_view key) {
  if (store_.remove(key)) return true;
  log_.write("secure store refused to remove " + std::string(key));
  return false;
}

void PreferenceStore::wipe_profile() {
  // A refused removal is logged by removedata and does not stop the loop, so the remaining keys
  // are still tried.
  for (std::string_view key : kProfileKeys) removedata(key);
}

}  // namespace kestrum
