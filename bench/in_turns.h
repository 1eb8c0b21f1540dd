#pragma once
// Timing cases in turns, for every benchmark that prints a ratio to a floor: a block of runs
// of each case, one case after the other, then again for several rounds; each figure is the
// median of its case's blocks. A shared machine that gets busy slows the cases alike, so the
// ratios hold where two figures taken one after the other would drift apart.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace kestrum::bench {

inline double median_of(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median milliseconds per run of each case, in the order given.
inline std::vector<double> ms_in_turns(const std::vector<std::function<void()>>& cases,
                                       int runs_per_block, int rounds) {
  std::vector<std::vector<double>> blocks(cases.size());
  for (int round = 0; round < rounds; ++round) {
    for (size_t c = 0; c < cases.size(); ++c) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < runs_per_block; ++i) cases[c]();
      const std::chrono::duration<double, std::milli> spent =
          std::chrono::steady_clock::now() - start;
      blocks[c].push_back(spent.count() / runs_per_block);
    }
  }
  std::vector<double> out;
  out.reserve(cases.size());
  for (auto& b : blocks) out.push_back(median_of(std::move(b)));
  return out;
}

}  // namespace kestrum::bench
