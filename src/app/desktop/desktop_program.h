#pragma once
#include "app/app_options.h"

namespace kestrum {

// The app in a resizable SDL2 window until it is closed; the exit status.
int run_desktop_program(const AppOptions& options);

}  // namespace kestrum
