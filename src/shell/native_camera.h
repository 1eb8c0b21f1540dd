#pragma once
#include <functional>
#include <memory>

namespace kestrum {

class AppShell;

// The app's one capture component, as the root and the explorer see it. The program that
// hosts the root registers how it is made; the root makes it at the first entry to the
// explorer and keeps it for the rest of the run.
class NativeCamera {
 public:
  virtual ~NativeCamera() = default;
  // Ends the framing gesture, if one is attached (leaving the camera page).
  virtual void onViewDeactivate() = 0;
  // The first step of every back action: the photo being framed goes and its gesture ends.
  virtual void leave_page() = 0;
};

using NativeCameraFactory = std::function<std::unique_ptr<NativeCamera>(AppShell& shell)>;

}  // namespace kestrum
