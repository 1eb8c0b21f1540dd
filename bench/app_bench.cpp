// Cold start of `kestrum --driver` to its first answered command, next to the floor (a bare
// Cairo + Pango program), the two started in turns; and the CPU an idle desktop window uses
// under Xvfb.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "child_process.h"
#include "desktop_process.h"
#include "in_turns.h"

namespace {

using Clock = std::chrono::steady_clock;
using kestrum::test_support::ChildProcess;

std::string temp_dir(const char* label) {
  std::string pattern = (std::filesystem::temp_directory_path() /
                         (std::string("kestrum-bench-") + label + "-XXXXXX"));
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
}

using kestrum::bench::median_of;

std::vector<double> driver_ms;
std::vector<double> floor_ms;

// Spawn to the first answer line of a program, in ms; negative when it failed.
double time_to_first_line(const std::vector<std::string>& argv, const std::string& send) {
  const std::string dir = temp_dir("start");
  const auto start = Clock::now();
  ChildProcess child;
  if (!child.start(argv, dir + "/stderr.txt")) return -1;
  if (!send.empty()) child.write_line(send);
  const auto line = child.read_line(30000);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  child.stop(5000);
  std::filesystem::remove_all(dir);
  return line ? ms : -1;
}

const std::vector<std::string> driver_argv(const std::string& data) {
  return {KESTRUM_PROGRAM, "--driver", "--data-dir", data, "--base-url", "http://127.0.0.1:1"};
}
constexpr const char* kFirstCommand = R"({"id":1,"cmd":"screen"})";

// The driver's cold start and the floor's, in turns: a block of starts of each, then again.
// A start that fails is reported and left out.
void BM_ColdStartInTurns(benchmark::State& state) {
  constexpr int kStartsPerBlock = 4, kRounds = 5;
  bool failed = false;
  for (auto _ : state) {
    for (int round = 0; round < kRounds && !failed; ++round) {
      for (int i = 0; i < kStartsPerBlock && !failed; ++i) {
        // A fresh data folder each time, so the store is created as on a first start.
        const std::string data = temp_dir("data");
        const double ms = time_to_first_line(driver_argv(data), kFirstCommand);
        std::filesystem::remove_all(data);
        failed = ms < 0;
        driver_ms.push_back(ms);
      }
      for (int i = 0; i < kStartsPerBlock && !failed; ++i) {
        const double ms = time_to_first_line({KESTRUM_BENCH_FLOOR}, "");
        failed = ms < 0;
        floor_ms.push_back(ms);
      }
    }
    state.SetIterationTime(median_of(driver_ms) / 1000.0);
  }
  if (failed) {
    state.SkipWithError("a program did not answer");
    return;
  }
  state.counters["driver_median_ms"] = median_of(driver_ms);
  state.counters["floor_median_ms"] = median_of(floor_ms);
}
BENCHMARK(BM_ColdStartInTurns)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU time (user + system) of a process so far, in ms.
double cpu_ms(pid_t pid) {
  const std::string all = kestrum::testing::read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(all.substr(close + 2));
  std::string f;
  double utime = 0, stime = 0;
  // Fields after the name start at 3 (state); utime and stime are 14 and 15.
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stod(f);
    if (i == 15) stime = std::stod(f);
  }
  return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void BM_DesktopIdleCpuOver10s(benchmark::State& state) {
  const auto xvfb_run = kestrum::testing::find_program("xvfb-run");
  if (!xvfb_run) {
    state.SkipWithError("xvfb-run is not installed");
    return;
  }
  for (auto _ : state) {
    const std::string dir = temp_dir("idle");
    const std::string log = dir + "/stderr.txt";
    ChildProcess x;
    if (!x.start({*xvfb_run, "-a", KESTRUM_PROGRAM, "--data-dir", dir, "--base-url",
                  "http://127.0.0.1:1"},
                 log) ||
        !kestrum::testing::wait_for_text(log, "first frame drawn", 30000)) {
      state.SkipWithError("the window did not come up");
      return;
    }
    const auto pid = kestrum::testing::find_process_with_argument(KESTRUM_PROGRAM, dir);
    if (!pid) {
      state.SkipWithError("cannot find the program's process");
      return;
    }
    const double at_start = cpu_ms(*pid);
    // The start-up fades and the connection check settle within two seconds.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double settled = cpu_ms(*pid);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double idle = cpu_ms(*pid) - settled;
    kill(*pid, SIGTERM);
    x.stop(10000);
    std::filesystem::remove_all(dir);
    state.SetIterationTime(10.0);
    state.counters["startup_cpu_ms"] = settled - at_start;
    state.counters["idle_cpu_ms_10s"] = idle;
  }
}
BENCHMARK(BM_DesktopIdleCpuOver10s)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!driver_ms.empty() && !floor_ms.empty() && median_of(floor_ms) > 0) {
    std::printf(
        "driver cold start to first answer: median %.1f ms; bare Cairo + Pango: %.1f ms; "
        "ratio %.2f\n",
        median_of(driver_ms), median_of(floor_ms), median_of(driver_ms) / median_of(floor_ms));
  }
  return 0;
}
