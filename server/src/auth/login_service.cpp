#include "auth/login_service.h"

#include "auth/password.h"

namespace kestrum::server {

bool login_locked(const LoginFailures& failures, int64_t now_ms, const ThrottlePolicy& policy) {
  return failures.count >= policy.max_failures && now_ms - failures.last_ms < policy.lockout_ms;
}

std::optional<UserRecord> LoginService::login(const std::string& email, const std::string& password,
                                              const std::string& push_id) {
  if (email.empty()) return std::nullopt;
  // The attempt counts as a failure before the slow check, so a burst of concurrent
  // attempts cannot all pass the lock before any failure is counted. While locked nothing
  // is checked or counted, so the lock ends on time.
  const int64_t now_ms = clock_.now_ms();
  const bool counted = store_.count_login_attempt(
      email, now_ms, [&](const LoginFailures& f) { return login_locked(f, now_ms, policy_); });
  if (!counted) return std::nullopt;
  auto user = store_.user_by_email(email);
  const bool match = PasswordHasher::verify(user ? user->password_hash : std::string(), password);
  if (!user || !match) return std::nullopt;
  store_.clear_login_failures(email);
  const std::string kept_push_id = push_id == "null" ? std::string() : push_id;
  if (!store_.record_login(user->id, kept_push_id)) return std::nullopt;
  user->signed_out = false;
  user->push_id = kept_push_id;
  return user;
}

}  // namespace kestrum::server
