/*
 * Owns the parts the driver works on and hands them out as a DriverTarget. The clock, log and
 * recording system are made first and the app core is built on top of them, so one set of objects
 * serves both the app and the driver's commands. The target borrows from this host, which must
 * therefore outlive it.
 */
#include "app/driver_host.h"

#include "platform/push/gateway_push_client.h"
#include "platform/push/scripted_push.h"
#include "platform/system/desktop_system.h"

namespace kestrum {

namespace {

// A description given in the options wins; otherwise the real desktop's is used, though the app
// runs on the recording system.
std::string os_description_for(const AppOptions& options, DebugLog& log) {
  if (options.os_description) return *options.os_description;
  return DesktopSystem(log).os_description();
}

}  // namespace

// Members are built in declaration order: system_ needs log_, and core_ needs all three before it.
// Without an epoch option the virtual clock starts at the current wall time.
DriverHost::DriverHost(const AppOptions& options)
    : clock_(options.epoch_ms.value_or(SystemClock().wall_ms())),
      system_(log_, os_description_for(options, log_)),
      core_(options, clock_, log_, system_, KeyringUse::kKeyFileOnly, CaptureUse::kScripted) {}

DriverPushStatus DriverHost::push_status() {
  DriverPushStatus status;
  status.init = core_.push_init_answer();
  switch (core_.push_kind()) {
    // The braces give `gateway` its own scope, since a switch may not jump past its initialisation
    // to a later case.
    case PushKind::kGateway: {
      status.kind = "gateway";
      const GatewayPushStatus gateway = core_.gateway_push()->status();
      status.user_id = gateway.user_id;
      status.registration_id = gateway.registration_id;
      status.poll_waiting = gateway.poll_waiting;
      status.received = gateway.received;
      break;
    }
    case PushKind::kScripted:
      status.kind = "scripted";
      status.user_id = core_.scripted_push()->reported_ids().first;
      status.registration_id = core_.scripted_push()->reported_ids().second;
      status.received = core_.scripted_push()->delivered();
      break;
    case PushKind::kNone:
      // The ids and counts keep their defaults here.
      status.kind = "none";
      break;
  }
  return status;
}

DriverTarget DriverHost::target() {
  // The lambdas read the current value at each call, while the plain members are fixed when
  // target() runs.
  return DriverTarget{
      .loop = core_.loop(),
      .clock = clock_,
      .log = log_,
      .store = core_.store(),
      .stage = core_.stage(),
      .push = core_.scripted_push(),
      .push_status = [this] { return push_status(); },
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
