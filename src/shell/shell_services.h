#pragma once
#include "shell/screen.h"

namespace kestrum {

class DebugLog;
class PreferenceStore;

// The little of the root its helpers (the start-up check) need: moving to a screen, the
// stored preferences and the debug log. AppShell implements it; the helpers depend on this
// instead of the whole root.
class ShellServices {
 public:
  // Leaves the current screen and enters `screen` at once.
  virtual void show_screen(Screen screen) = 0;
  virtual PreferenceStore& preferences() = 0;
  virtual DebugLog& log() = 0;

 protected:
  ~ShellServices() = default;
};

}  // namespace kestrum
