#pragma once
#include <span>
#include <string>
#include <string_view>

#include "platform/store/secure_store.h"

namespace kestrum {

class DebugLog;

// The app's view of the secure store: texts in and out as UTF-8, "none" for a missing key.
class PreferenceStore {
 public:
  static constexpr std::string_view kNone = "none";

  PreferenceStore(SecureStore& store, DebugLog& log) : store_(store), log_(log) {}

  // Value first, then key. False when the store refused.
  bool writedata(std::string_view value, std::string_view key);
  // Values that belong together (who signed in, the notification counters) in one durable
  // step: every one is stored, or on false none is and the earlier values stay.
  bool writedata_together(std::span<const StoreEntry> entries);
  std::string getdata(std::string_view key);
  // Removing a key with no entry does nothing.
  bool removedata(std::string_view key);
  // The profile keys go; "idnum", "role" and the notification counters stay.
  void wipe_profile();

 private:
  SecureStore& store_;
  DebugLog& log_;
};

// The profile keys `wipe_profile` removes, in its order.
inline constexpr std::string_view kProfileKeys[] = {"username", "contact", "dealer", "rsvp", "a1",
                                                    "a2",       "a3",      "a4",     "b1",   "b2",
                                                    "b3",       "c1",      "c2",     "c3"};

// Bytes read back as text: valid UTF-8 as it is, each invalid sequence as U+FFFD.
std::string decode_utf8(std::string_view bytes);

}  // namespace kestrum
