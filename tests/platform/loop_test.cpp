/*
 * Runs a Loop on a virtual clock, so that due times can be checked to the millisecond without
 * waiting. Each test schedules timers, posts or frame listeners, moves time with advance and then
 * compares what the callbacks recorded. During one advance the clock stands at each callback's own
 * due time, which is why the recorded times are exact even when a single step covers several
 * timers.
 */
#include "platform/loop.h"
#include "platform/repeating_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace kestrum {
namespace {

struct LoopFixture : ::testing::Test {
  VirtualClock clock;
  Loop loop{clock};
  std::vector<std::string> trace;
};

TEST_F(LoopFixture, TimersRunAtTheirDueTimeInTimeOrderWithTiesInScheduleOrder) {
  // Scheduled out of time order on purpose: c and d share 300, a and b share 100, so both the
  // sorting and the ties are tested.
  loop.start_timer(300, [&] { trace.push_back("c@" + std::to_string(clock.monotonic_ms())); });
  loop.start_timer(100, [&] { trace.push_back("a@" + std::to_string(clock.monotonic_ms())); });
  loop.start_timer(300, [&] { trace.push_back("d@" + std::to_string(clock.monotonic_ms())); });
  loop.start_timer(100, [&] { trace.push_back("b@" + std::to_string(clock.monotonic_ms())); });
  loop.advance(clock, 299);
  EXPECT_EQ(trace, (std::vector<std::string>{"a@100", "b@100"}));
  loop.advance(clock, 1);
  EXPECT_EQ(trace, (std::vector<std::string>{"a@100", "b@100", "c@300", "d@300"}));
  EXPECT_EQ(clock.monotonic_ms(), 300);
}

TEST_F(LoopFixture, TimerScheduledByATimerRunsWithinTheSameAdvance) {
  loop.start_timer(100, [&] {
    // Counted from 100, where the outer timer runs, and not from the end of the advance, hence
    // 150.
    loop.start_timer(50, [&] { trace.push_back("inner@" + std::to_string(clock.monotonic_ms())); });
  });
  loop.advance(clock, 1000);
  EXPECT_EQ(trace, (std::vector<std::string>{"inner@150"}));
}

TEST_F(LoopFixture, CancelBeforeFiringPreventsTheTimer) {
  const TimerId id = loop.start_timer(100, [&] { trace.push_back("fired"); });
  EXPECT_TRUE(loop.timer_pending(id));
  EXPECT_TRUE(loop.cancel_timer(id));
  // Nothing is left to cancel, so the second call reports false.
  EXPECT_FALSE(loop.cancel_timer(id));
  loop.advance(clock, 200);
  EXPECT_TRUE(trace.empty());
  EXPECT_FALSE(loop.timer_pending(id));
}

TEST_F(LoopFixture, RepeatingTimerTicksOneToNThenCompletes) {
  RepeatingTimer timer(loop, 1000, 3);
  timer.on_tick([&](int n) {
    trace.push_back("tick" + std::to_string(n) + "@" + std::to_string(clock.monotonic_ms()));
  });
  timer.on_complete([&] { trace.push_back("done@" + std::to_string(clock.monotonic_ms())); });
  timer.start();
  loop.advance(clock, 10000);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"tick1@1000", "tick2@2000", "tick3@3000", "done@3000"}));
  EXPECT_FALSE(timer.running());
}

TEST_F(LoopFixture, RepeatingTimerStoppedMidwayTicksNoMore) {
  RepeatingTimer timer(loop, 1000, 9);
  int ticks = 0;
  timer.on_tick([&](int) { ++ticks; });
  timer.start();
  // Covers the ticks at 1000 and 2000; the stop comes before the third at 3000.
  loop.advance(clock, 2500);
  timer.stop();
  loop.advance(clock, 10000);
  EXPECT_EQ(ticks, 2);
}

TEST_F(LoopFixture, PostFromAnotherThreadIsDeliveredOnAdvance) {
  std::thread t([&] { loop.post([&] { trace.push_back("posted"); }); });
  // Joining first makes sure the post has happened, so the checks do not depend on thread timing.
  t.join();
  EXPECT_TRUE(loop.has_posted());
  // Posted work needs no time to pass: advancing by 0 is enough to run it.
  loop.advance(clock, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"posted"}));
}

TEST_F(LoopFixture, FramesRunSixtyPerSecondOnlyWhileAListenerExists) {
  int frames = 0;
  const FrameListenerId id = loop.add_frame_listener([&] { ++frames; });
  loop.advance(clock, 1000);
  // A whole-millisecond interval would miss this: 16 ms gives 62 frames in a second and 17 ms
  // gives 58.
  EXPECT_EQ(frames, 60);
  loop.remove_frame_listener(id);
  loop.advance(clock, 1000);
  EXPECT_EQ(frames, 60);
  EXPECT_FALSE(loop.next_due_ms().has_value());
}

}  // namespace
}  // namespace kestrum
