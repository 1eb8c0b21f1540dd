/*
 * Worker threads take jobs from one mutex-guarded queue, decode them outside the lock and post
 * each result to the loop, where the caller's function runs. A shared counter rises when a job is
 * queued and falls once when that job is skipped, delivered or discarded at shutdown. The
 * destructor joins the workers, so the loop must outlive the pool.
 */
#include "platform/image/decode_pool.h"

#include <algorithm>

#include "platform/image/image_decoder.h"
#include "platform/loop.h"

namespace kestrum {

int DecodePool::default_thread_count() {
  // hardware_concurrency() may return 0 when the count is unknown; 0 - 1 = -1 is then raised to 1.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(1, cores - 1);
}

DecodePool::DecodePool(Loop& loop, int threads) : loop_(loop) {
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { work(); });
}

DecodePool::~DecodePool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Discarded jobs leave the count here, since no worker will take them. A decode already
    // running still finishes and posts its result, and join() waits for that.
    pending_->fetch_sub(static_cast<int>(queue_.size()));
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void DecodePool::decode(std::string bytes, DecodeBox box, WeakGuard guard, DoneFn done) {
  pending_->fetch_add(1);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(bytes), box, std::move(guard), std::move(done)});
  }
  wake_.notify_one();
}

void DecodePool::work() {
  for (;;) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked before the decode, so that other workers and decode() are not held up by one
    // picture.
    lock.unlock();
    if (job.guard.expired()) {  // its receiver is gone: nothing to decode for
      pending_->fetch_sub(1);
      continue;
    }
    // std::function must be copyable, the picture is not: share it into the delivery. The
    // bytes go as soon as the picture exists.
    auto result = std::make_shared<DecodeResult>(decode_image(byte_span(job.bytes), job.box));
    std::string().swap(job.bytes);
    loop_.post(
        [result, guard = std::move(job.guard), done = std::move(job.done), pending = pending_] {
          pending->fetch_sub(1);
          if (!guard.expired()) done(std::move(*result));
        });
  }
}

}  // namespace kestrum
