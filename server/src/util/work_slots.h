#pragma once
#include <cstddef>
#include <semaphore>

namespace kestrum::server {

// At most a few of one kind of memory-hungry work at once (a password hash, a picture
// decode); the rest wait their turn, so a burst of requests cannot exhaust memory.
class WorkSlots {
 public:
  static constexpr std::ptrdiff_t kMaxSlots = 64;
  explicit WorkSlots(std::ptrdiff_t count) : slots_(count) {}

  // Holds one slot while it lives.
  class Lease {
   public:
    explicit Lease(WorkSlots& slots) : slots_(slots) { slots_.slots_.acquire(); }
    ~Lease() { slots_.slots_.release(); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

   private:
    WorkSlots& slots_;
  };

 private:
  std::counting_semaphore<kMaxSlots> slots_;
};

}  // namespace kestrum::server
