#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/store/master_key.h"

namespace kestrum {

// XChaCha20-Poly1305 sealing. A sealed value is nonce || ciphertext || tag; the associated
// data (the entry's key name) must match on opening, so a value moved under another name
// no longer opens.
std::string seal(const MasterKey& key, std::string_view plain, std::string_view associated);
std::optional<std::string> unseal(const MasterKey& key, std::string_view sealed,
                                  std::string_view associated);

}  // namespace kestrum
