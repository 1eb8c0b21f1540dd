#pragma once
#include <array>
#include <functional>

#include "platform/capture/permissions.h"
#include "platform/weak.h"

namespace kestrum {

class Loop;

// The desktop has no permission prompts: the camera is granted when its device can be
// opened now, refused otherwise; the photo library is granted. Each answer is posted to
// the loop, as a phone's prompt answers later.
class DesktopPermissions final : public Permissions {
 public:
  // `camera_opens` tells whether the camera's device can be opened at this moment.
  DesktopPermissions(Loop& loop, std::function<bool()> camera_opens)
      : loop_(loop), camera_opens_(std::move(camera_opens)) {}

  PermissionStatus status(Permission which) const override {
    return status_[static_cast<size_t>(which)];
  }
  bool request(Permission which) override;

 private:
  Loop& loop_;
  std::function<bool()> camera_opens_;
  std::array<PermissionStatus, 2> status_{PermissionStatus::kNotAsked, PermissionStatus::kNotAsked};
  WeakPtrFactory<DesktopPermissions> weak_{this};  // last
};

}  // namespace kestrum
