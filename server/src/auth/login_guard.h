#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace kestrum::server {

// How repeated login failures are answered. An address that fails `max_failures` times in
// a row for one e-mail is refused for that e-mail for `lockout_ms`; other addresses are
// not, so an attacker cannot lock a victim out. Failures for one e-mail from anywhere
// slow its answers down instead, doubling from `first_delay_ms` up to `max_delay_ms`.
struct ThrottlePolicy {
  int max_failures = 5;
  int64_t lockout_ms = 5 * 60 * 1000;
  int64_t first_delay_ms = 250;
  int64_t max_delay_ms = 4000;
  // Longer e-mails are refused unchecked and never recorded.
  size_t max_email_bytes = 254;
  // At most this many failure records are kept; the oldest go first.
  size_t max_records = 50000;
};

// Failure counts in the store, per (e-mail, address) and per e-mail, so that every instance
// on one database counts the same attempts. A record lives for the lock window after its
// last failure, so what a flood of unknown e-mails adds is bounded.
class LoginGuard {
 public:
  LoginGuard(Store& store, ThrottlePolicy policy) : store_(store), policy_(policy) {}

  struct Admission {
    bool allowed = false;
    int64_t delay_ms = 0;
  };

  bool accepts(std::string_view email) const { return email.size() <= policy_.max_email_bytes; }
  // Refuses a locked address; otherwise counts the attempt as a failure until
  // succeeded() says otherwise. `email_key` is the e-mail in its one spelling. Refuses
  // too when the counts cannot be read or written.
  Admission admit(std::string_view email_key, std::string_view address, int64_t now_ms);
  void succeeded(std::string_view email_key, std::string_view address);

  // For tests and the log: failures in a row from `address` for `email_key`.
  int failures(std::string_view email_key, std::string_view address) const;
  size_t records() const;

 private:
  std::vector<FailureKey> keys(std::string_view email_key, std::string_view address) const;
  void prune(int64_t now_ms);

  Store& store_;
  const ThrottlePolicy policy_;
  std::mutex mutex_;
  int64_t last_prune_ms_ = 0;
  size_t admitted_since_prune_ = 0;
};

}  // namespace kestrum::server
