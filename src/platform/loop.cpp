/*
 * Runs posted functions, timers and frame listeners in turn on the thread that drives the loop.
 * Only the posted functions and the waker are guarded by the mutex, so post may be called from
 * other threads while timers and listeners belong to the loop's own. run_until drives it in real
 * time, sleeping until the next due moment or a post; advance steps a virtual clock through the
 * same work. Both drain posted functions after each timer and frame.
 */
#include "platform/loop.h"

#include <algorithm>
#include <cmath>

namespace kestrum {

void Loop::post(std::function<void()> fn) {
  std::function<void()> waker;
  {
    std::lock_guard lock(post_mutex_);
    posted_.push_back(std::move(fn));
    // Copied under the lock and called after it is released, so a waker that calls back into the
    // loop does not deadlock.
    waker = waker_;
  }
  post_cv_.notify_all();
  if (waker) waker();
}

void Loop::set_waker(std::function<void()> waker) {
  std::lock_guard lock(post_mutex_);
  waker_ = std::move(waker);
}

bool Loop::has_posted() const {
  std::lock_guard lock(post_mutex_);
  return !posted_.empty();
}

void Loop::run_posted() {
  // Work posted by the handlers themselves runs too, in order.
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(post_mutex_);
      if (posted_.empty()) return;
      // The batch is taken out whole and run unlocked, so a function may post again; what it posts
      // lands in the next batch.
      batch.swap(posted_);
    }
    for (auto& fn : batch) fn();
  }
}

TimerId Loop::start_timer(int64_t delay_ms, std::function<void()> fn) {
  const TimerId id = next_timer_id_++;
  // The sequence number keeps keys distinct when due times match. A negative delay counts as zero.
  const Key key{now_ms() + std::max<int64_t>(0, delay_ms), next_seq_++};
  timers_.emplace(key, Timer{id, std::move(fn)});
  id_index_.emplace(id, key);
  return id;
}

bool Loop::cancel_timer(TimerId id) {
  auto it = id_index_.find(id);
  if (it == id_index_.end()) return false;
  timers_.erase(it->second);
  id_index_.erase(it);
  return true;
}

FrameListenerId Loop::add_frame_listener(std::function<void()> fn) {
  // The first listener after a gap restarts the frame count, so idle time is not seen as missed
  // frames.
  if (frame_listeners_.empty()) {
    frame_base_ms_ = now_ms();
    frame_index_ = 0;
  }
  const FrameListenerId id = next_frame_id_++;
  frame_listeners_.emplace_back(id, std::move(fn));
  return id;
}

void Loop::remove_frame_listener(FrameListenerId id) {
  std::erase_if(frame_listeners_, [id](const auto& l) { return l.first == id; });
}

std::optional<int64_t> Loop::next_timer_ms() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.due;
}

std::optional<int64_t> Loop::next_frame_ms() const {
  if (frame_listeners_.empty()) return std::nullopt;
  // Counted from the base rather than from the last frame, so rounding does not add up: an
  // interval of 16.4 ms would put frames at 16, 33 and 49.
  return frame_base_ms_ + static_cast<int64_t>(std::llround(static_cast<double>(frame_index_ + 1) *
                                                            kFrameIntervalMs));
}

std::optional<int64_t> Loop::next_due_ms() const {
  if (has_posted()) return now_ms();
  auto t = next_timer_ms();
  auto f = next_frame_ms();
  if (t && f) return std::min(*t, *f);
  return t ? t : f;
}

bool Loop::run_next_timer_due_by(int64_t t) {
  if (timers_.empty() || timers_.begin()->first.due > t) return false;
  // The timer leaves both maps before its function runs, so the function may start or cancel
  // timers; cancelling its own id then returns false.
  auto node = timers_.extract(timers_.begin());
  id_index_.erase(node.mapped().id);
  node.mapped().fn();
  return true;
}

void Loop::run_frame() {
  ++frame_index_;
  // Snapshot ids so that listeners may add or remove listeners while the frame runs.
  std::vector<FrameListenerId> ids;
  ids.reserve(frame_listeners_.size());
  for (auto& l : frame_listeners_) ids.push_back(l.first);
  for (FrameListenerId id : ids) {
    auto it = std::find_if(frame_listeners_.begin(), frame_listeners_.end(),
                           [id](const auto& l) { return l.first == id; });
    // A listener removed by an earlier one in this frame is skipped.
    if (it == frame_listeners_.end()) continue;
    auto fn = it->second;  // the listener may remove itself
    fn();
  }
}

void Loop::run_due() {
  run_posted();
  const int64_t now = now_ms();
  // Only what was due when we started: a zero-delay timer set now waits for the next turn.
  const uint64_t seq_limit = next_seq_;
  while (!timers_.empty() && timers_.begin()->first.due <= now &&
         timers_.begin()->first.seq < seq_limit) {
    run_next_timer_due_by(now);
    run_posted();
  }
  if (auto f = next_frame_ms(); f && *f <= now) {
    // In real time a late frame catches up to now rather than replaying missed frames.
    const auto behind =
        static_cast<int64_t>(static_cast<double>(now - frame_base_ms_) / kFrameIntervalMs);
    // run_frame adds one, so this lands on the latest frame due. With a 16 ms interval, base 0,
    // index 2 and now 100, behind is 6: the index becomes 5, then 6, and the next frame is due at
    // 112.
    if (behind > frame_index_ + 1) frame_index_ = behind - 1;
    run_frame();
    run_posted();
  }
}

void Loop::advance(VirtualClock& clock, int64_t ms) {
  const int64_t target = clock.monotonic_ms() + std::max<int64_t>(0, ms);
  run_posted();
  for (;;) {
    auto t = next_timer_ms();
    auto f = next_frame_ms();
    // When a timer and a frame fall on the same millisecond, the timer goes first.
    const bool timer_first = t && *t <= target && (!f || *t <= *f);
    const bool frame_first = !timer_first && f && *f <= target;
    if (timer_first) {
      // An overdue timer runs at the present time; the clock is not set back to its due time.
      clock.set_now(std::max(clock.monotonic_ms(), *t));
      run_next_timer_due_by(*t);
    } else if (frame_first) {
      clock.set_now(std::max(clock.monotonic_ms(), *f));
      run_frame();
    } else {
      break;
    }
    run_posted();
  }
  clock.set_now(target);
  run_posted();
}

void Loop::wait_for_post(int64_t ms) {
  std::unique_lock lock(post_mutex_);
  // The condition is tested before sleeping, so a post made just before this call is not missed.
  post_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !posted_.empty(); });
}

void Loop::run_until(const std::function<bool()>& done) {
  while (!done()) {
    run_due();
    if (done()) break;
    auto next = next_due_ms();
    // With nothing scheduled it sleeps up to a minute at a time, then asks done again. Work
    // already posted makes the wait zero.
    const int64_t wait = next ? std::max<int64_t>(0, *next - now_ms()) : 60'000;
    if (wait > 0) wait_for_post(wait);
  }
}

}  // namespace kestrum
