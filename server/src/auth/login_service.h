#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/store.h"
#include "util/wall_clock.h"

namespace kestrum::server {

// How hard repeated failures for one e-mail address are slowed down.
struct ThrottlePolicy {
  int max_failures = 5;
  int64_t lockout_ms = 5 * 60 * 1000;
};

// True while an address with these failures in a row is refused without a check.
bool login_locked(const LoginFailures& failures, int64_t now_ms, const ThrottlePolicy& policy);

// The access check: e-mail (any case) and password against the stored hash, with the
// lock-out after repeated failures.
class LoginService {
 public:
  LoginService(Store& store, const WallClock& clock, ThrottlePolicy policy)
      : store_(store), clock_(clock), policy_(policy) {}

  // The signed-in user, or nothing on refusal. A success clears the signed-out flag and
  // keeps `push_id` (the push service's "null" is kept as no id).
  std::optional<UserRecord> login(const std::string& email, const std::string& password,
                                  const std::string& push_id);

 private:
  Store& store_;
  const WallClock& clock_;
  ThrottlePolicy policy_;
};

}  // namespace kestrum::server
