#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/decoded_image.h"
#include "platform/weak.h"

namespace kestrum {

class Loop;

// Decodes pictures on worker threads, started in the order they were asked for, and hands
// each result back on the loop's thread. A decode whose guard has expired is skipped if it
// has not started, and its result dropped if it has.
class DecodePool {
 public:
  using DoneFn = std::function<void(DecodeResult)>;

  // One thread fewer than the cores (at least one), so the UI thread keeps a core.
  static int default_thread_count();

  explicit DecodePool(Loop& loop, int threads = default_thread_count());
  ~DecodePool();
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  void decode(std::string bytes, DecodeBox box, WeakGuard guard, DoneFn done);

  // Decodes queued, running, or finished but not yet delivered. Thread-safe.
  int pending() const { return pending_->load(); }
  int thread_count() const { return static_cast<int>(threads_.size()); }

 private:
  struct Job {
    std::string bytes;
    DecodeBox box;
    WeakGuard guard;
    DoneFn done;
  };

  void work();

  Loop& loop_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  // Shared with deliveries still queued on the loop after the pool is gone.
  std::shared_ptr<std::atomic<int>> pending_ = std::make_shared<std::atomic<int>>(0);
  std::vector<std::thread> threads_;
};

}  // namespace kestrum
