#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/scripted_media_source.h"
#include "platform/capture/scripted_permissions.h"
#include "platform/capture/worker_thread.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/display/scale_mode.h"
#include "platform/loop.h"
#include "platform/push/scripted_push.h"
#include "platform/store/secure_store.h"

namespace kestrum {

class GestureHub;
class Stage;

// What push_status reports of the app's push client.
struct DriverPushStatus {
  std::string kind;                      // "gateway", "none" or "scripted"
  std::optional<bool> init;              // the last `init` answer; none before the first
  std::string user_id, registration_id;  // the ids the client last reported
  bool poll_waiting = false;
  int received = 0;  // notifications handed to the app
};

// What the driver reaches of the running app. The owner outlives the session.
struct DriverTarget {
  Loop& loop;
  VirtualClock& clock;
  CollectingLog& log;
  SecureStore& store;
  Stage& stage;
  // Stands in for the push service; nullptr when the app runs another kind (or none).
  ScriptedPush* push = nullptr;
  std::function<DriverPushStatus()> push_status = nullptr;
  // Stand in for the camera, the photo library and their permissions; nullptr when absent.
  ScriptedMediaSource* camera = nullptr;
  ScriptedMediaSource* library = nullptr;
  ScriptedPermissions* permissions = nullptr;
  // Reads the files of scripted library answers; set whenever `library` is.
  WorkerThread* file_reader = nullptr;
  // The transform gestures, for reports sent to the attached recognizer.
  GestureHub* gestures = nullptr;
  // The root's screen number and stage scaling.
  std::function<int()> screen;
  std::function<ScaleMode()> scale_mode;
  // Requests and image loads whose answers are not yet delivered (thread-safe).
  std::function<int()> outstanding;
  // Addresses the app opened in the external browser, oldest first.
  std::function<std::vector<std::string>()> opened_urls;
};

}  // namespace kestrum
