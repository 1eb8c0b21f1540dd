#include "auth/login_service.h"

#include "auth/password.h"

namespace kestrum::server {

bool login_locked(const LoginFailures& failures, int64_t now_ms, const ThrottlePolicy& policy) {
  return failures.count >= policy.max_failures && now_ms - failures.last_ms < policy.lockout_ms;
}

std::optional<UserRecord> LoginService::login(const std::string& email, const std::string& password,
                                              const std::string& push_id) {
  if (email.empty()) return std::nullopt;
  // While locked nothing is checked or counted, so the lock ends on time.
  if (login_locked(store_.login_failures(email), clock_.now_ms(), policy_)) return std::nullopt;
  auto user = store_.user_by_email(email);
  const bool match = PasswordHasher::verify(user ? user->password_hash : std::string(), password);
  if (!user || !match) {
    store_.add_login_failure(email, clock_.now_ms());
    return std::nullopt;
  }
  store_.clear_login_failures(email);
  const std::string kept_push_id = push_id == "null" ? std::string() : push_id;
  if (!store_.record_login(user->id, kept_push_id)) return std::nullopt;
  user->signed_out = false;
  user->push_id = kept_push_id;
  return user;
}

}  // namespace kestrum::server
