#include "auth/login_guard.h"

#include <algorithm>
#include <vector>

namespace kestrum::server {
namespace {

constexpr int64_t kPruneEveryMs = 10 * 1000;

}  // namespace

std::string LoginGuard::pair_key(std::string_view email_key, std::string_view address) {
  std::string key(address);
  key.push_back('\n');  // never part of an address
  key.append(email_key);
  return key;
}

LoginGuard::Failures& LoginGuard::current(Table& table, const std::string& key, int64_t now_ms) {
  Failures& f = table[key];
  if (f.count > 0 && now_ms - f.last_ms >= policy_.lockout_ms) f = Failures{};
  return f;
}

LoginGuard::Admission LoginGuard::admit(std::string_view email_key, std::string_view address,
                                        int64_t now_ms) {
  std::lock_guard lock(mutex_);
  prune(now_ms);
  Failures& pair = current(by_pair_, pair_key(email_key, address), now_ms);
  // While locked nothing is checked or counted, so the lock ends on time.
  if (pair.count >= policy_.max_failures) return {};
  Failures& email = current(by_email_, std::string(email_key), now_ms);
  Admission admission{true, 0};
  if (email.count >= policy_.max_failures) {
    const int doublings = std::min(email.count - policy_.max_failures, 30);
    admission.delay_ms = std::min(policy_.max_delay_ms, policy_.first_delay_ms << doublings);
  }
  ++pair.count;
  pair.last_ms = now_ms;
  ++email.count;
  email.last_ms = now_ms;
  return admission;
}

void LoginGuard::succeeded(std::string_view email_key, std::string_view address) {
  std::lock_guard lock(mutex_);
  by_pair_.erase(pair_key(email_key, address));
  by_email_.erase(std::string(email_key));
}

int LoginGuard::failures(std::string_view email_key, std::string_view address) const {
  std::lock_guard lock(mutex_);
  const auto it = by_pair_.find(pair_key(email_key, address));
  return it == by_pair_.end() ? 0 : it->second.count;
}

size_t LoginGuard::records() const {
  std::lock_guard lock(mutex_);
  return by_pair_.size() + by_email_.size();
}

void LoginGuard::prune(int64_t now_ms) {
  const size_t cap = policy_.max_records / 2;
  if (now_ms - last_prune_ms_ < kPruneEveryMs && by_pair_.size() < cap && by_email_.size() < cap) {
    return;
  }
  last_prune_ms_ = now_ms;
  for (Table* table : {&by_pair_, &by_email_}) {
    std::erase_if(*table, [&](const auto& entry) {
      return now_ms - entry.second.last_ms >= policy_.lockout_ms;
    });
    // A flood of fresh records within one window: the oldest make room.
    if (table->size() >= cap) drop_oldest(*table, cap * 3 / 4);
  }
}

void LoginGuard::drop_oldest(Table& table, size_t keep) {
  if (table.size() <= keep) return;
  std::vector<int64_t> times;
  times.reserve(table.size());
  for (const auto& entry : table) times.push_back(entry.second.last_ms);
  const size_t drop = table.size() - keep;
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(drop - 1),
                   times.end());
  const int64_t cutoff = times[drop - 1];
  std::erase_if(table, [&](const auto& entry) { return entry.second.last_ms <= cutoff; });
}

}  // namespace kestrum::server
