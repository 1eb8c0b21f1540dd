#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrum {

// The store's 256-bit master key, kept in guarded memory that is wiped when released.
class MasterKey {
 public:
  static constexpr size_t kSize = 32;

  // A fresh random key.
  static MasterKey generate();
  // A key from exactly kSize bytes.
  static MasterKey from_bytes(std::span<const uint8_t> bytes);

  MasterKey(MasterKey&& other) noexcept;
  MasterKey& operator=(MasterKey&& other) noexcept;
  MasterKey(const MasterKey&) = delete;
  MasterKey& operator=(const MasterKey&) = delete;
  ~MasterKey();

  std::span<const uint8_t, kSize> bytes() const {
    return std::span<const uint8_t, kSize>(data_, kSize);
  }
  bool valid() const { return data_ != nullptr; }

 private:
  MasterKey();
  uint8_t* data_ = nullptr;
};

// libsodium must be initialised before any key or seal is used; safe to call repeatedly.
bool crypto_ready();

}  // namespace kestrum
