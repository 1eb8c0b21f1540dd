/*
 * Hashes the bytes with libsodium's SHA-256 and spells the result in hex.
 */
#include "photos/photo_digest.h"

#include <sodium.h>

namespace kestrum::server {

std::string photo_digest(std::string_view bytes) {
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Two digits per byte plus the closing zero: 65.
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return hex;
}

}  // namespace kestrum::server
