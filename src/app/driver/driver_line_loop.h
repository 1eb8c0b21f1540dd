#pragma once
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace kestrum {

// Reads one command per line and writes one answer line for each, flushed at once so that
// a script can wait for it. Blank lines are skipped. Ends at end of input or when
// `handle` says the program should stop (after writing that answer).
struct LineHandled {
  std::string answer;
  bool stop = false;
};

void run_line_loop(std::istream& in, std::ostream& out,
                   const std::function<LineHandled(std::string_view line)>& handle);

}  // namespace kestrum
