/*
 * Builds the set of camera, photo library and permissions the app works with, once over real
 * devices and once over scripted doubles. Both builders give ownership to the unique_ptrs in
 * CaptureServices and keep raw pointers beside them, which stay valid while the set holds its
 * objects.
 */
#include "app/capture_services.h"

#include <cstdlib>

#include "platform/capture/desktop_permissions.h"
#include "platform/capture/v4l2_camera.h"

namespace kestrum {

namespace {

std::optional<std::string> pictures_folder(const AppOptions& options) {
  if (options.pictures_dir) return options.pictures_dir;
  return user_pictures_dir(std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"));
}

}  // namespace

CaptureServices make_device_capture(const AppOptions& options, Loop& loop, Stage& stage,
                                    DebugLog&) {
  CaptureServices c;
  auto camera = std::make_unique<V4l2Camera>(loop, stage, options.camera_device);
  // The permission check needs the concrete camera type, so the pointer is taken before the move.
  // permissions is declared after camera and is therefore destroyed before it.
  V4l2Camera* camera_ptr = camera.get();
  c.camera = std::move(camera);
  // The picker borrows the file reader, which is the first member of the set and so is destroyed
  // last.
  auto picker =
      std::make_unique<PhotoPicker>(loop, stage, *c.file_reader, pictures_folder(options));
  c.photo_picker = picker.get();
  c.library = std::move(picker);
  c.permissions = std::make_unique<DesktopPermissions>(
      loop, [camera_ptr] { return camera_ptr->device_opens(); });
  return c;
}

CaptureServices make_scripted_capture(const AppOptions& options, Loop& loop, Stage& stage,
                                      DebugLog&) {
  CaptureServices c;
  auto camera = std::make_unique<ScriptedMediaSource>(loop);
  auto library = std::make_unique<ScriptedMediaSource>(loop);
  auto permissions = std::make_unique<ScriptedPermissions>(loop);
  // These pointers must be taken before the moves below, which leave the locals null.
  c.scripted_camera = camera.get();
  c.scripted_library = library.get();
  c.scripted_permissions = permissions.get();
  c.camera = std::move(camera);
  c.library = std::move(library);
  c.permissions = std::move(permissions);
  // With a folder given, the script may leave the choice to the real picker over it.
  if (options.pictures_dir) {
    auto picker = std::make_unique<PhotoPicker>(loop, stage, *c.file_reader, options.pictures_dir);
    c.photo_picker = picker.get();
    c.scripted_library->set_fallback(picker.get());
    c.picker = std::move(picker);
  }
  return c;
}

}  // namespace kestrum
