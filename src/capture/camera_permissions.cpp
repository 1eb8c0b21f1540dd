/*
 * Asks for camera and library access and repeats a refused question within a fixed bound. With the
 * camera already granted, one library question is put and no answer is listened for. Otherwise the
 * camera's answer leads on to the library question, and each answer handler decides whether to ask
 * again.
 */
#include "capture/camera_permissions.h"

#include "platform/debug_log.h"

namespace kestrum {

CameraPermissions::CameraPermissions(Permissions& permissions, DebugLog& log)
    : permissions_(permissions), log_(log) {
  if (permissions_.status(Permission::kCamera) == PermissionStatus::kGranted) {
    // Asked once whatever its status; nothing waits for the answer.
    ask(Permission::kLibrary);
    return;
  }
  // The listener is in place before the question, so an immediate answer is not missed.
  permissions_.answered(Permission::kCamera).add<&CameraPermissions::camera_answered>(this);
  ask(Permission::kCamera);
}

CameraPermissions::~CameraPermissions() {
  permissions_.answered(Permission::kCamera).remove_receiver(this);
  permissions_.answered(Permission::kLibrary).remove_receiver(this);
}

void CameraPermissions::camera_answered(PermissionStatus status) {
  if (permissions_.status(Permission::kLibrary) != PermissionStatus::kGranted) ask_library();
  // A first refusal leads to request two; after a second, ask() finds the count at 2 and stops.
  if (status != PermissionStatus::kGranted) ask(Permission::kCamera);
}

void CameraPermissions::library_answered(PermissionStatus status) {
  // Cleared before asking again, because ask() sets it for the new request.
  library_waiting_ = false;
  if (status != PermissionStatus::kGranted) ask(Permission::kLibrary);
}

void CameraPermissions::ask_library() {
  if (library_waiting_) return;
  permissions_.answered(Permission::kLibrary).add<&CameraPermissions::library_answered>(this);
  ask(Permission::kLibrary);
}

bool CameraPermissions::ask(Permission which) {
  int& made = requests_[static_cast<size_t>(which)];
  if (made >= kMaxRequests) return false;
  // Counted before the request is made, so a failed attempt uses up the bound too.
  ++made;
  if (!permissions_.request(which)) {
    log_.write("Error while asking for cam permissions");
    return false;
  }
  if (which == Permission::kLibrary) library_waiting_ = true;
  return true;
}

}  // namespace kestrum
