#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "photos/photo_store.h"
#include "store/store.h"
#include "util/wall_clock.h"

namespace kestrum::server {

// A demo sign-in. These are demo fixtures printed for whoever runs the demo, not
// secrets: they are only ever created by --demo on an empty database.
struct DemoAccount {
  std::string email;
  std::string password;
  std::string name;
  int role = 1;
  int64_t id = 0;
};

// The three sign-ins, one per role, with their ids when they are in the store.
std::vector<DemoAccount> demo_accounts(Store& store);

// Seeds the demo into an empty store, dated around the clock's today. False when the
// store is not empty or something could not be stored.
bool seed_demo(Store& store, const PhotoStore& photos, const WallClock& clock, std::string* error);

}  // namespace kestrum::server
