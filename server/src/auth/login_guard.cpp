#include "auth/login_guard.h"

#include <algorithm>

namespace kestrum::server {
namespace {

constexpr int64_t kPruneEveryMs = 10 * 1000;

}  // namespace

std::vector<FailureKey> LoginGuard::keys(std::string_view email_key,
                                         std::string_view address) const {
  std::string pair(address);
  pair.push_back('\n');  // never part of an address
  pair.append(email_key);
  return {FailureKey{FailureScope::kPair, std::move(pair)},
          FailureKey{FailureScope::kEmail, std::string(email_key)}};
}

LoginGuard::Admission LoginGuard::admit(std::string_view email_key, std::string_view address,
                                        int64_t now_ms) {
  prune(now_ms);
  Admission admission;
  const bool stored =
      store_.change_login_failures(keys(email_key, address), [&](std::vector<FailureCount>& rows) {
        admission = Admission{};
        // A record is empty again once its window has passed.
        for (auto& row : rows) {
          if (row.count > 0 && now_ms - row.last_ms >= policy_.lockout_ms) row = FailureCount{};
        }
        FailureCount& pair = rows[0];
        FailureCount& email = rows[1];
        // While locked nothing is checked or counted, so the lock ends on time.
        if (pair.count >= policy_.max_failures) return;
        admission.allowed = true;
        if (email.count >= policy_.max_failures) {
          const int doublings = std::min(email.count - policy_.max_failures, 30);
          admission.delay_ms = std::min(policy_.max_delay_ms, policy_.first_delay_ms << doublings);
        }
        ++pair.count;
        pair.last_ms = now_ms;
        ++email.count;
        email.last_ms = now_ms;
      });
  if (!stored) return {};
  return admission;
}

void LoginGuard::succeeded(std::string_view email_key, std::string_view address) {
  store_.change_login_failures(keys(email_key, address), [](std::vector<FailureCount>& rows) {
    for (auto& row : rows) row = FailureCount{};
  });
}

int LoginGuard::failures(std::string_view email_key, std::string_view address) const {
  return store_.login_failures(keys(email_key, address)[0]);
}

size_t LoginGuard::records() const {
  return static_cast<size_t>(store_.login_failure_records().value_or(0));
}

void LoginGuard::prune(int64_t now_ms) {
  {
    std::lock_guard lock(mutex_);
    // Each attempt adds at most two records: a flood within one window is pruned before it
    // passes the cap.
    const bool flood = ++admitted_since_prune_ * 16 >= policy_.max_records;
    if (!flood && now_ms - last_prune_ms_ < kPruneEveryMs && now_ms >= last_prune_ms_) return;
    last_prune_ms_ = now_ms;
    admitted_since_prune_ = 0;
  }
  store_.prune_login_failures(now_ms - policy_.lockout_ms, policy_.max_records * 3 / 4);
}

}  // namespace kestrum::server
