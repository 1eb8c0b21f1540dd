/*
 * Fills an empty store with the demo: the fixed accounts first, then the events that refer to
 * their ids, and last the setting that marks the demo as seeded. The first step that fails ends
 * the run with false, so the mark is written only after the others succeeded.
 */
#include "demo/demo_seed.h"

#include "auth/password.h"
#include "demo/demo_events.h"
#include "http/settings_keys.h"

namespace kestrum::server {
namespace {

const std::vector<DemoAccount>& fixed_accounts() {
  static const std::vector<DemoAccount> accounts = {
      {"MODERATOR@KESTRUM.DEMO", "MODERATOR.1", "Maya Santos", 1, 0},
      {"CLIENT@KESTRUM.DEMO", "CLIENT.2", "Daniel Okafor", 2, 0},
      {"CREW@KESTRUM.DEMO", "CREW.3", "Aiden Cole", 3, 0},
  };
  return accounts;
}

}  // namespace

std::vector<DemoAccount> demo_accounts(Store& store) {
  // Works on a copy, so the shared list keeps its zero ids; an account not found in the store
  // stays at 0.
  std::vector<DemoAccount> accounts = fixed_accounts();
  for (auto& account : accounts) {
    if (auto user = store.user_by_email(account.email)) account.id = user->id;
  }
  return accounts;
}

bool seed_demo(Store& store, const PhotoStore& photos, const WallClock& clock, std::string* error) {
  if (!store.empty()) {
    if (error) *error = "the database is not empty";
    return false;
  }
  std::vector<int64_t> sign_in_ids;
  for (const auto& account : fixed_accounts()) {
    const auto hash = PasswordHasher::hash(account.password);
    const auto id =
        hash ? store.add_user({account.email, *hash, account.name, account.role}) : std::nullopt;
    if (!id) {
      if (error) *error = "cannot store the demo account " + account.email;
      return false;
    }
    // Ids keep the order of fixed_accounts(), which seed_demo_events() relies on to tell the roles
    // apart.
    sign_in_ids.push_back(*id);
  }
  if (!seed_demo_events(store, photos, clock, sign_in_ids, error)) return false;
  return store.set_setting(kDemoSeededSetting, "yes");
}

}  // namespace kestrum::server
