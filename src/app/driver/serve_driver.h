#pragma once
#include <istream>

#include "app/driver/driver_target.h"

namespace kestrum {

// Runs the driver protocol: commands from `in`, one answer line each to file descriptor
// `out_fd`, until end of input or `quit`. Returns the exit status.
int serve_driver(const DriverTarget& target, std::istream& in, int out_fd);

// Keeps the protocol's stream to itself: returns a private copy of stdout and points
// descriptor 1 at stderr, so that a library printing to stdout cannot break an answer line.
// -1 when that fails (stdout is then used as it is).
int take_stdout_for_protocol();

}  // namespace kestrum
