#pragma once
#include <chrono>
#include <cstdint>

namespace kestrum::server {

// Wall time for everything that stamps or compares dates; tests hold it still.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual int64_t now_ms() const = 0;
};

class SystemWallClock final : public WallClock {
 public:
  int64_t now_ms() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace kestrum::server
