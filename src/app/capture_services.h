#pragma once
#include <memory>

#include "app/app_options.h"
#include "platform/capture/media_source.h"
#include "platform/capture/permissions.h"
#include "platform/capture/photo_picker.h"
#include "platform/capture/scripted_media_source.h"
#include "platform/capture/scripted_permissions.h"
#include "platform/capture/worker_thread.h"

namespace kestrum {

class DebugLog;
class Loop;
class Stage;

// The photo sources and permissions a program hands the app: the devices in the desktop
// window, the scripted doubles under the driver.
struct CaptureServices {
  // Reads picture files off the loop's thread for the media items of the library.
  std::unique_ptr<WorkerThread> file_reader = std::make_unique<WorkerThread>();
  // Under the driver with --pictures-dir: the real picker the scripted library falls back
  // to. First, so that it outlives the double that forwards its answers.
  std::unique_ptr<MediaSource> picker;
  std::unique_ptr<MediaSource> camera;
  std::unique_ptr<MediaSource> library;
  std::unique_ptr<Permissions> permissions;
  // Under the driver: the doubles behind the three above, for the script.
  ScriptedMediaSource* scripted_camera = nullptr;
  ScriptedMediaSource* scripted_library = nullptr;
  ScriptedPermissions* scripted_permissions = nullptr;
  // The real picker, wherever one is used; nullptr when none.
  PhotoPicker* photo_picker = nullptr;

  // Work the sources have under way (the picker's scan and thumbnails).
  int pending() const { return photo_picker != nullptr ? photo_picker->pending() : 0; }
};

CaptureServices make_device_capture(const AppOptions& options, Loop& loop, Stage& stage,
                                    DebugLog& log);
CaptureServices make_scripted_capture(const AppOptions& options, Loop& loop, Stage& stage,
                                      DebugLog& log);

}  // namespace kestrum
