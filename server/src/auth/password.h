#pragma once
#include <optional>
#include <string>

namespace kestrum::server {

// Argon2id password hashes (libsodium, interactive limits). Each hash takes tens of
// megabytes for a moment, so at most a few run at once; the rest wait their turn.
class PasswordHasher {
 public:
  // False when libsodium cannot start.
  static bool init();
  // The encoded hash (algorithm, limits, salt, digest); nothing when hashing fails.
  static std::optional<std::string> hash(const std::string& password);
  // True when `password` matches `encoded`. An empty or foreign hash never matches, and
  // still costs one hash so that unknown accounts answer as slowly as known ones.
  static bool verify(const std::string& encoded, const std::string& password);
};

}  // namespace kestrum::server
