#pragma once
#include "app/app_core.h"
#include "app/desktop/unreachable_notice.h"
#include "platform/clock.h"
#include "platform/file_log.h"
#include "platform/system/desktop_system.h"

namespace kestrum {

// The app in a desktop window: real time, debug lines in the log file (and on stderr with
// --verbose), the browser opened with xdg-open, the push client --push names (the server's
// gateway by default), and this machine's camera and pictures folder. A server that cannot
// be reached is named once on stderr.
class DesktopHost {
 public:
  explicit DesktopHost(const AppOptions& options)
      : log_(options.log_file, options.verbose ? FileLog::Echo::kStderr : FileLog::Echo::kNone),
        unreachable_(log_),
        system_(log_, options.os_description),
        core_(options, clock_, log_, system_, KeyringUse::kAsk, CaptureUse::kDevices) {
    core_.http().set_unreachable_observer(
        [this](const std::string& origin) { unreachable_.server_not_reached(origin); });
  }

  AppCore& core() { return core_; }
  DebugLog& log() { return log_; }

 private:
  SystemClock clock_;
  FileLog log_;
  UnreachableNotice unreachable_;  // before the core: its loop may still deliver to it
  DesktopSystem system_;
  AppCore core_;
};

}  // namespace kestrum
