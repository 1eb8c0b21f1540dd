#include "auth/login_service.h"

#include "auth/password.h"
#include "store/sql_store.h"

namespace kestrum::server {

LoginOutcome LoginService::login(const std::string& email, const std::string& password,
                                 const std::string& push_id, std::string_view client) {
  if (email.empty() || !guard_.accepts(email)) return {};
  const std::string key = email_key(email);
  // The attempt counts as a failure before the slow check, so a burst of concurrent
  // attempts cannot all pass the lock before any failure is counted.
  const LoginGuard::Admission admission = guard_.admit(key, client, clock_.now_ms());
  if (!admission.allowed) return {.user = std::nullopt, .delay_ms = 0, .locked_out = true};
  LoginOutcome outcome;
  outcome.delay_ms = admission.delay_ms;
  auto user = store_.user_by_email(email);
  const bool match = PasswordHasher::verify(user ? user->password_hash : std::string(), password);
  if (!user || !match) return outcome;
  guard_.succeeded(key, client);
  const std::string kept_push_id = push_id == "null" ? std::string() : push_id;
  if (!store_.record_login(user->id, kept_push_id)) return outcome;
  user->signed_out = false;
  user->push_id = kept_push_id;
  outcome.user = std::move(user);
  return outcome;
}

}  // namespace kestrum::server
