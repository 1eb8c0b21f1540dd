#pragma once
#include <array>

#include "platform/capture/permissions.h"
#include "platform/weak.h"

namespace kestrum {

class DebugLog;

// The permission questions the capture component asks when it is made: the camera first,
// then the photo library, each refusal asked again. A refused permission is asked at most
// once more in a run (two requests in all), since a platform may refuse a permanently
// denied permission at once, without a prompt, and would otherwise be asked without end.
class CameraPermissions {
 public:
  static constexpr int kMaxRequests = 2;

  CameraPermissions(Permissions& permissions, DebugLog& log);
  ~CameraPermissions();
  CameraPermissions(const CameraPermissions&) = delete;
  CameraPermissions& operator=(const CameraPermissions&) = delete;

  // Requests made so far for `which`.
  int requests(Permission which) const { return requests_[static_cast<size_t>(which)]; }

 private:
  void camera_answered(PermissionStatus status);
  void library_answered(PermissionStatus status);
  void ask_library();
  // One request within the bound; the debug line when it cannot be made.
  bool ask(Permission which);

  Permissions& permissions_;
  DebugLog& log_;
  std::array<int, 2> requests_{};
  // A library request is out and not yet answered: asking again would only stack prompts.
  bool library_waiting_ = false;
};

}  // namespace kestrum
