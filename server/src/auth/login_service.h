#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/login_guard.h"
#include "store/store.h"
#include "util/wall_clock.h"

namespace kestrum::server {

struct LoginOutcome {
  std::optional<UserRecord> user;  // nothing on refusal
  int64_t delay_ms = 0;            // how long the answer is held back
  bool locked_out = false;         // refused unchecked: the address is locked out
};

// The access check: e-mail (any case) and password against the stored hash, with the
// lock-out of an address after repeated failures and the slow-down of a guessed e-mail.
class LoginService {
 public:
  LoginService(Store& store, const WallClock& clock, ThrottlePolicy policy)
      : store_(store), clock_(clock), guard_(store, policy) {}

  // A success clears the signed-out flag and keeps `push_id` (the push service's "null"
  // is kept as no id). `client` is the address the attempt came from.
  LoginOutcome login(const std::string& email, const std::string& password,
                     const std::string& push_id, std::string_view client);

  const LoginGuard& guard() const { return guard_; }

 private:
  Store& store_;
  const WallClock& clock_;
  LoginGuard guard_;
};

}  // namespace kestrum::server
