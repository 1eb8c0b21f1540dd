#include "app/capture_services.h"

namespace kestrum {

CaptureServices make_device_capture(const AppOptions& options, Loop& loop, Stage& stage,
                                    DebugLog& log) {
  // Until the device sources are built, the desktop has neither camera nor library.
  CaptureServices c = make_scripted_capture(options, loop, stage, log);
  c.scripted_camera->set_supported(false);
  c.scripted_library->set_supported(false);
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
