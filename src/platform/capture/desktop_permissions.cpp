/*
 * Answers permission requests from a posted task, which is bound weakly and so does nothing once
 * this object is gone.
 */
#include "platform/capture/desktop_permissions.h"

#include "platform/loop.h"

namespace kestrum {

bool DesktopPermissions::request(Permission which) {
  loop_.post(bind_weak(weak_.get_weak_ptr(), [which](DesktopPermissions& self) {
    const bool granted =
        which == Permission::kLibrary || (self.camera_opens_ && self.camera_opens_());
    const PermissionStatus status =
        granted ? PermissionStatus::kGranted : PermissionStatus::kDenied;
    // Stored before the signal, so handlers that call status() see the new answer.
    self.status_[static_cast<size_t>(which)] = status;
    self.answered(which).emit(status);
  }));
  return true;
}

}  // namespace kestrum
