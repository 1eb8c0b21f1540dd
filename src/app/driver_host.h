#pragma once
#include "app/app_core.h"
#include "app/driver/driver_target.h"
#include "platform/clock.h"
#include "platform/debug_log.h"
#include "platform/system/recording_system.h"

namespace kestrum {

// The app under the driver: a virtual clock from the epoch, debug lines collected for
// `log`, opened addresses recorded, and the push service played by the script (or the
// kind --push names).
class DriverHost {
 public:
  explicit DriverHost(const AppOptions& options);

  AppCore& core() { return core_; }
  DriverTarget target();
  DriverPushStatus push_status();

 private:
  VirtualClock clock_;
  CollectingLog log_;
  RecordingSystem system_;
  AppCore core_;
};

}  // namespace kestrum
