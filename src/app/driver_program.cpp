#include "app/driver_program.h"

#include <unistd.h>

#include <csignal>
#include <iostream>

#include "app/driver/serve_driver.h"
#include "app/driver_host.h"

namespace kestrum {

int run_driver_program(const AppOptions& options) {
  // A reader that goes away ends the driver through a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  int out_fd = take_stdout_for_protocol();
  if (out_fd < 0) out_fd = STDOUT_FILENO;
  DriverHost host(options);
  host.core().images().set_render_scale(options.render_scale);
  host.core().start();
  return serve_driver(host.target(), std::cin, out_fd);
}

}  // namespace kestrum
