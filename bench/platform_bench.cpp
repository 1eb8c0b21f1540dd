#include <benchmark/benchmark.h>

#include "platform/loop.h"

namespace kestrum {

// Scheduling and running a batch of timers on the virtual clock.
static void BM_TimerScheduleAndRun(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    VirtualClock clock;
    Loop loop(clock);
    int fired = 0;
    for (int i = 0; i < n; ++i) loop.start_timer((i * 7919) % 5000, [&] { ++fired; });
    loop.advance(clock, 5000);
    benchmark::DoNotOptimize(fired);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TimerScheduleAndRun)->Arg(100)->Arg(10000);

}  // namespace kestrum

BENCHMARK_MAIN();
