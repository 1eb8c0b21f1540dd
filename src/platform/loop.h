#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/clock.h"

namespace kestrum {

using TimerId = uint64_t;
using FrameListenerId = uint64_t;

// The one UI thread's loop. Everything but post() must be called on that thread.
// Timers and frames run in time order; ties run in the order they were scheduled.
class Loop {
 public:
  static constexpr double kFrameIntervalMs = 1000.0 / 60.0;

  explicit Loop(Clock& clock) : clock_(clock) {}
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  Clock& clock() const { return clock_; }
  int64_t now_ms() const { return clock_.monotonic_ms(); }

  // Thread-safe: queues work for the loop's thread and wakes it.
  void post(std::function<void()> fn);
  // Called (from any thread) whenever work is posted, so an outer event loop can wake.
  void set_waker(std::function<void()> waker);

  // One-shot timer; the handle stays valid until it fires or is cancelled.
  TimerId start_timer(int64_t delay_ms, std::function<void()> fn);
  // True when the timer was pending and is now cancelled.
  bool cancel_timer(TimerId id);
  bool timer_pending(TimerId id) const { return id_index_.count(id) != 0; }

  // Frames run 60 times per second of clock time while at least one listener exists.
  // Listeners run in the order they were added.
  FrameListenerId add_frame_listener(std::function<void()> fn);
  void remove_frame_listener(FrameListenerId id);
  bool animating() const { return !frame_listeners_.empty(); }

  // Runs posted work, then every timer and frame due at the clock's current time.
  void run_due();
  // When something next falls due (posted work counts as now); none when idle.
  std::optional<int64_t> next_due_ms() const;
  bool has_posted() const;

  // On a VirtualClock: moves time forward by `ms`, running each timer and frame at its
  // own due time, with posted work delivered in between.
  void advance(class VirtualClock& clock, int64_t ms);

  // Real time: runs until `done` says so, sleeping while idle.
  void run_until(const std::function<bool()>& done);
  // Real time: waits at most `ms` for posted work, without running it.
  void wait_for_post(int64_t ms);

 private:
  struct Key {
    int64_t due = 0;
    uint64_t seq = 0;
    friend bool operator<(const Key& a, const Key& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    }
  };
  struct Timer {
    TimerId id;
    std::function<void()> fn;
  };

  void run_posted();
  bool run_next_timer_due_by(int64_t t);
  void run_frame();
  std::optional<int64_t> next_timer_ms() const;
  std::optional<int64_t> next_frame_ms() const;

  Clock& clock_;
  std::map<Key, Timer> timers_;
  std::map<TimerId, Key> id_index_;
  uint64_t next_seq_ = 1;
  TimerId next_timer_id_ = 1;

  std::vector<std::pair<FrameListenerId, std::function<void()>>> frame_listeners_;
  FrameListenerId next_frame_id_ = 1;
  int64_t frame_base_ms_ = 0;
  int64_t frame_index_ = 0;

  mutable std::mutex post_mutex_;
  std::condition_variable post_cv_;
  std::vector<std::function<void()>> posted_;
  std::function<void()> waker_;
};

}  // namespace kestrum
