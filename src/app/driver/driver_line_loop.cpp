#include "app/driver/driver_line_loop.h"

#include <algorithm>

namespace kestrum {

void run_line_loop(std::istream& in, std::ostream& out,
                   const std::function<LineHandled(std::string_view line)>& handle) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool blank =
        std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
    if (blank) continue;
    LineHandled handled = handle(line);
    out << handled.answer << '\n' << std::flush;
    // Nobody is reading any more: stop rather than work for nothing.
    if (handled.stop || !out) return;
  }
}

}  // namespace kestrum
