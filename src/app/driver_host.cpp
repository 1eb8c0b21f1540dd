#include "app/driver_host.h"

#include "platform/system/desktop_system.h"

namespace kestrum {

namespace {

std::string os_description_for(const AppOptions& options, DebugLog& log) {
  if (options.os_description) return *options.os_description;
  return DesktopSystem(log).os_description();
}

}  // namespace

DriverHost::DriverHost(const AppOptions& options)
    : clock_(options.epoch_ms.value_or(SystemClock().wall_ms())),
      system_(log_, os_description_for(options, log_)),
      core_(options, clock_, log_, system_, push_, KeyringUse::kKeyFileOnly,
            CaptureUse::kScripted) {}

DriverTarget DriverHost::target() {
  return DriverTarget{
      .loop = core_.loop(),
      .clock = clock_,
      .log = log_,
      .store = core_.store(),
      .stage = core_.stage(),
      .push = &push_,
      .camera = core_.capture().scripted_camera,
      .library = core_.capture().scripted_library,
      .permissions = core_.capture().scripted_permissions,
      .file_reader = core_.capture().file_reader.get(),
      .gestures = &core_.gestures(),
      .screen = [this] { return core_.screen(); },
      .scale_mode = [this] { return core_.scale_mode(); },
      .outstanding = [this] { return core_.outstanding(); },
      .opened_urls = [this] { return system_.opened(); },
  };
}

}  // namespace kestrum
