/*
 * Hashes and checks passwords with libsodium, whose encoded string carries the salt and limits
 * needed to check it later. init() has to succeed before the other calls, as libsodium requires.
 * hash() and verify() draw on one shared set of four slots, so sign-ins and new accounts compete
 * for the same turns.
 */
#include "auth/password.h"

#include <sodium.h>

#include "util/work_slots.h"

namespace kestrum::server {
namespace {

WorkSlots& hashing_slots() {
  static WorkSlots slots(4);
  return slots;
}

// A hash of a random secret, checked against when there is no real hash to check.
const std::string& decoy_hash() {
  static const std::string decoy = [] {
    unsigned char secret[16];
    randombytes_buf(secret, sizeof secret);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, reinterpret_cast<const char*>(secret), sizeof secret,
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
      return std::string();
    }
    return std::string(out);
  }();
  return decoy;
}

}  // namespace

bool PasswordHasher::init() {
  return sodium_init() >= 0;
}

std::optional<std::string> PasswordHasher::hash(const std::string& password) {
  WorkSlots::Lease lease(hashing_slots());
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  return std::string(out);
}

bool PasswordHasher::verify(const std::string& encoded, const std::string& password) {
  // The size must stay below STRBYTES because that count includes the terminating zero. The prefix
  // test keeps out strings made by another scheme.
  const bool usable = !encoded.empty() && encoded.size() < crypto_pwhash_STRBYTES &&
                      encoded.rfind(crypto_pwhash_STRPREFIX, 0) == 0;
  const std::string& checked = usable ? encoded : decoy_hash();
  if (checked.empty()) return false;
  WorkSlots::Lease lease(hashing_slots());
  const bool match =
      crypto_pwhash_str_verify(checked.c_str(), password.data(), password.size()) == 0;
  // A match with the decoy must not count, so `usable` is asked again here.
  return usable && match;
}

}  // namespace kestrum::server
