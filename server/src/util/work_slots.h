#pragma once
#include <algorithm>
#include <atomic>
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
    explicit Lease(WorkSlots& slots) : slots_(slots) {
      slots_.slots_.acquire();
      ++slots_.granted_;
      const int now = ++slots_.in_use_;
      int seen = slots_.peak_.load();
      while (now > seen && !slots_.peak_.compare_exchange_weak(seen, now)) {
      }
    }
    ~Lease() {
      --slots_.in_use_;
      slots_.slots_.release();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

   private:
    WorkSlots& slots_;
  };

  // The most leases held at once since the last reset: how tests see the bound hold.
  int peak() const { return peak_.load(); }
  // How many leases were ever granted: how tests see that some work did not run.
  long granted() const { return granted_.load(); }
  void reset_peak() { peak_ = in_use_.load(); }

 private:
  std::counting_semaphore<kMaxSlots> slots_;
  std::atomic<int> in_use_{0};
  std::atomic<int> peak_{0};
  std::atomic<long> granted_{0};
};

}  // namespace kestrum::server
