#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "photos/photo_store.h"
#include "store/store.h"
#include "util/wall_clock.h"

namespace kestrum::server {

// The demo's master events, days, projects, crews, daily records, photos, notifications
// and overviews, dated around today. `sign_ins` are the moderator, client and crew
// accounts, in that order.
bool seed_demo_events(Store& store, const PhotoStore& photos, const WallClock& clock,
                      const std::vector<int64_t>& sign_ins, std::string* error);

}  // namespace kestrum::server
