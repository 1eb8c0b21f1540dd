/*
 * Encrypts and authenticates single values with libsodium, packing all that opening needs besides
 * the key and the associated data into one string.
 */
#include "platform/store/sealer.h"

#include <sodium.h>

namespace kestrum {
namespace {

const unsigned char* bytes_of(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

constexpr size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;

}  // namespace

std::string seal(const MasterKey& key, std::string_view plain, std::string_view associated) {
  // Nonce and tag add 24 + 16 bytes, so a 5-byte value seals to 45.
  std::string out(kNonce + plain.size() + kTag, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  // Drawn afresh on each call, because a nonce must not repeat under the same key.
  randombytes_buf(dst, kNonce);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(dst + kNonce, &written, bytes_of(plain), plain.size(),
                                             bytes_of(associated), associated.size(), nullptr, dst,
                                             key.bytes().data());
  out.resize(kNonce + written);
  return out;
}

std::optional<std::string> unseal(const MasterKey& key, std::string_view sealed,
                                  std::string_view associated) {
  // Shorter input cannot hold a nonce and a tag, and the subtraction below would wrap around;
  // exactly 40 bytes is a sealed empty value.
  if (sealed.size() < kNonce + kTag) return std::nullopt;
  std::string out(sealed.size() - kNonce - kTag, '\0');
  unsigned long long written = 0;
  const auto* src = bytes_of(sealed);
  // The tag check fails if the key, nonce, ciphertext or associated data differ, and no plaintext
  // is then returned.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(out.data()),
                                                 &written, nullptr, src + kNonce,
                                                 sealed.size() - kNonce, bytes_of(associated),
                                                 associated.size(), src, key.bytes().data()) != 0) {
    return std::nullopt;
  }
  out.resize(written);
  return out;
}

}  // namespace kestrum
