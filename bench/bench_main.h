#pragma once
// The main of a benchmark program that prints figures timed in turns after the registered
// benchmarks have run.
#include <benchmark/benchmark.h>

namespace kestrum::bench {

inline int run_benchmarks_then(int argc, char** argv, void (*after)()) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  after();
  return 0;
}

}  // namespace kestrum::bench
