#pragma once
#include "app/app_options.h"

namespace kestrum {

// The app headless on a virtual clock, serving the driver protocol on stdin/stdout.
int run_driver_program(const AppOptions& options);

}  // namespace kestrum
