#include "demo/demo_events.h"

namespace kestrum::server {

bool seed_demo_events(Store&, const PhotoFiles&, const WallClock&, const std::vector<int64_t>&,
                      std::string*) {
  return true;
}

}  // namespace kestrum::server
