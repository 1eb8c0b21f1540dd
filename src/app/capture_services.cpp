#include "app/capture_services.h"

#include "platform/capture/desktop_permissions.h"
#include "platform/capture/v4l2_camera.h"

namespace kestrum {

CaptureServices make_device_capture(const AppOptions& options, Loop& loop, Stage& stage,
                                    DebugLog&) {
  CaptureServices c;
  auto camera = std::make_unique<V4l2Camera>(loop, stage, options.camera_device);
  V4l2Camera* camera_ptr = camera.get();
  c.camera = std::move(camera);
  // Until the picker is built, the desktop has no photo library.
  c.library = std::make_unique<ScriptedMediaSource>(loop, /*supported=*/false);
  c.permissions = std::make_unique<DesktopPermissions>(
      loop, [camera_ptr] { return camera_ptr->device_opens(); });
  return c;
}

CaptureServices make_scripted_capture(const AppOptions&, Loop& loop, Stage&, DebugLog&) {
  CaptureServices c;
  auto camera = std::make_unique<ScriptedMediaSource>(loop);
  auto library = std::make_unique<ScriptedMediaSource>(loop);
  auto permissions = std::make_unique<ScriptedPermissions>(loop);
  c.scripted_camera = camera.get();
  c.scripted_library = library.get();
  c.scripted_permissions = permissions.get();
  c.camera = std::move(camera);
  c.library = std::move(library);
  c.permissions = std::move(permissions);
  return c;
}

}  // namespace kestrum
