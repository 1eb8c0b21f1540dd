#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "platform/store/master_key.h"

namespace kestrum {

// The user's keyring (Secret Service over D-Bus, through libsecret), guarded so that a
// missing or silent keyring never holds the app up: without a D-Bus session it is not
// asked at all, and every call gives up after `timeout`.
class Keyring {
 public:
  enum class Status { kFound, kAbsent, kNoKeyring, kNoAnswer };

  // `store_id` tells this store's key from any other's (the database's path serves).
  Keyring(std::string store_id, std::chrono::milliseconds timeout)
      : store_id_(std::move(store_id)), timeout_(timeout) {}

  // kAbsent: the keyring answered and holds no key for this store. kNoKeyring: there is no
  // session to ask. kNoAnswer: it was asked and did not answer in time, or failed.
  Status lookup(std::optional<MasterKey>& key) const;
  bool store(const MasterKey& key) const;

  // Whether a D-Bus session bus is there to ask at all.
  static bool session_bus_present();

 private:
  std::string store_id_;
  std::chrono::milliseconds timeout_;
};

}  // namespace kestrum
