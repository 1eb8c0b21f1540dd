/*
 * Keeps the key in a sodium_malloc buffer with one owner at a time. A null pointer marks an
 * invalid key, which is how failed initialisation, failed allocation or a wrong length reaches
 * callers through valid().
 */
#include "platform/store/master_key.h"

#include <sodium.h>

#include <cstring>
#include <utility>

namespace kestrum {

bool crypto_ready() {
  // The static runs sodium_init once per process and keeps its outcome; 1 means it was already
  // initialised, hence the test for >= 0.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

MasterKey::MasterKey() {
  if (crypto_ready()) data_ = static_cast<uint8_t*>(sodium_malloc(kSize));
}

MasterKey MasterKey::generate() {
  MasterKey key;
  if (key.data_ != nullptr) randombytes_buf(key.data_, kSize);
  return key;
}

MasterKey MasterKey::from_bytes(std::span<const uint8_t> bytes) {
  MasterKey key;
  if (key.data_ == nullptr) return key;
  if (bytes.size() != kSize) {
    sodium_free(key.data_);
    key.data_ = nullptr;
    return key;
  }
  std::memcpy(key.data_, bytes.data(), kSize);
  return key;
}

MasterKey::MasterKey(MasterKey&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}

MasterKey& MasterKey::operator=(MasterKey&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) sodium_free(data_);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

// sodium_free wipes the bytes before releasing them.
MasterKey::~MasterKey() {
  if (data_ != nullptr) sodium_free(data_);
}

}  // namespace kestrum
