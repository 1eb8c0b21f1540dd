// Cold start of `kestrum --driver` to its first answered command, next to the floor (a bare
// Cairo + Pango program); and the CPU an idle desktop window uses under Xvfb.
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

namespace {

using Clock = std::chrono::steady_clock;
using kestrum::test_support::ChildProcess;

std::string temp_dir(const char* label) {
  std::string pattern = (std::filesystem::temp_directory_path() /
                         (std::string("kestrum-bench-") + label + "-XXXXXX"));
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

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

void run_start(benchmark::State& state, const std::vector<std::string>& argv,
               const std::string& send, std::vector<double>& samples) {
  for (auto _ : state) {
    const double ms = time_to_first_line(argv, send);
    if (ms < 0) {
      state.SkipWithError("the program did not answer");
      return;
    }
    samples.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["median_ms"] = median(samples);
}

void BM_DriverColdStartToFirstScreen(benchmark::State& state) {
  // The data folder is made per run so that the store is created afresh, as on a first start.
  const std::string data = temp_dir("data");
  run_start(state,
            {KESTRUM_PROGRAM, "--driver", "--data-dir", data, "--base-url", "http://127.0.0.1:1"},
            R"({"id":1,"cmd":"screen"})", driver_ms);
  std::filesystem::remove_all(data);
}
BENCHMARK(BM_DriverColdStartToFirstScreen)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_FloorBareCairoPango(benchmark::State& state) {
  run_start(state, {KESTRUM_BENCH_FLOOR}, "", floor_ms);
}
BENCHMARK(BM_FloorBareCairoPango)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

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
  if (!driver_ms.empty() && !floor_ms.empty()) {
    std::printf(
        "driver cold start to first answer: median %.1f ms; bare Cairo + Pango: %.1f ms; "
        "ratio %.2f\n",
        median(driver_ms), median(floor_ms), median(driver_ms) / median(floor_ms));
  }
  return 0;
}
