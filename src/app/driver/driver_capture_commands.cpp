// The photo sources, their permissions and the transform gesture, played by the script.
#include <unistd.h>

#include "app/driver/driver_session.h"
#include "platform/capture/file_bytes.h"
#include "platform/capture/media_item.h"
#include "platform/gesture/gesture_hub.h"
#include "platform/gesture/transform_gesture.h"

namespace kestrum {

namespace {

enum class ItemKind { kInMemory, kFile };

// The answer the arguments describe; none (with the error set on `args`) when they do not.
std::optional<MediaAnswer> read_media_answer(DriverArgs& args, const DriverTarget& target,
                                             ItemKind kind) {
  const auto result = args.text("result");
  const auto file = args.text("file", DriverArgs::Need::kOptional);
  const auto error = args.text("error", DriverArgs::Need::kOptional);
  if (!args.ok()) return std::nullopt;
  MediaAnswer answer;
  if (*result == "cancel") {
    answer.result = MediaAnswer::Result::kCancel;
  } else if (*result == "error") {
    answer.result = MediaAnswer::Result::kError;
    answer.error = error.value_or("");
  } else if (*result == "complete") {
    answer.result = MediaAnswer::Result::kComplete;
    if (!file) {
      args.fail("result \"complete\" needs \"file\"");
      return std::nullopt;
    }
    if (kind == ItemKind::kInMemory) {
      // The camera's still is in memory by the time it is answered.
      auto bytes = read_file_bytes(*file, kMaxMediaBytes);
      if (!bytes) {
        args.fail("cannot read \"" + *file + "\"");
        return std::nullopt;
      }
      answer.item = std::make_shared<MemoryMediaItem>(std::move(*bytes));
    } else {
      if (::access(file->c_str(), R_OK) != 0) {
        args.fail("cannot read \"" + *file + "\"");
        return std::nullopt;
      }
      answer.item =
          std::make_shared<FileMediaItem>(target.loop, *target.file_reader, *file, kMaxMediaBytes);
    }
  } else {
    args.fail("result must be \"complete\", \"cancel\" or \"error\"");
    return std::nullopt;
  }
  return answer;
}

DriverAnswer script_source(DriverArgs& args, const DriverTarget& target,
                           ScriptedMediaSource* source, ItemKind kind) {
  auto answer = read_media_answer(args, target, kind);
  if (!answer) return {};
  if (source == nullptr) return DriverAnswer::failure("not available");
  const bool waiting = source->waiting();
  source->script(std::move(*answer));
  // Whether an open source took it now, or the next launch will.
  return DriverAnswer::success({{"answered", waiting}});
}

std::optional<PermissionStatus> read_status(DriverArgs& args, std::string_view key) {
  const auto text = args.text(key, DriverArgs::Need::kOptional);
  if (!text) return std::nullopt;
  if (*text == "granted") return PermissionStatus::kGranted;
  if (*text == "denied") return PermissionStatus::kDenied;
  args.fail("argument \"" + std::string(key) + "\" must be \"granted\" or \"denied\"");
  return std::nullopt;
}

}  // namespace

DriverAnswer DriverSession::camera(DriverArgs& args) {
  return script_source(args, target_, target_.camera, ItemKind::kInMemory);
}

DriverAnswer DriverSession::library(DriverArgs& args) {
  return script_source(args, target_, target_.library, ItemKind::kFile);
}

DriverAnswer DriverSession::permission(DriverArgs& args) {
  const auto camera = read_status(args, "camera");
  const auto library = read_status(args, "library");
  if (!args.ok()) return {};
  if (!camera && !library) {
    args.fail("permission needs \"camera\" or \"library\"");
    return {};
  }
  if (target_.permissions == nullptr) return DriverAnswer::failure("not available");
  Json answered = Json::object();
  auto give = [&](Permission which, const char* name, std::optional<PermissionStatus> status) {
    if (!status) return;
    answered[name] = target_.permissions->waiting(which);
    target_.permissions->script(which, *status);
  };
  give(Permission::kCamera, "camera", camera);
  give(Permission::kLibrary, "library", library);
  return DriverAnswer::success({{"answered", answered}});
}

DriverAnswer DriverSession::gesture(DriverArgs& args) {
  const auto phase = args.text("phase");
  GestureReport report;
  if (phase && *phase != "begin" && *phase != "change")
    args.fail("phase must be \"begin\" or \"change\"");
  // Numbers are passed on as given, NaN and a scale of 0 too: the app must cope with them.
  const auto dx = args.any_number("dx", DriverArgs::Need::kOptional);
  const auto dy = args.any_number("dy", DriverArgs::Need::kOptional);
  const auto scale = args.any_number("scale", DriverArgs::Need::kOptional);
  const auto rotation = args.any_number("rotation", DriverArgs::Need::kOptional);
  const auto x = args.any_number("x", DriverArgs::Need::kOptional);
  const auto y = args.any_number("y", DriverArgs::Need::kOptional);
  if (!args.ok()) return {};
  TransformGesture* recognizer = target_.gestures ? target_.gestures->attached() : nullptr;
  if (recognizer == nullptr) return DriverAnswer::failure("no recognizer attached");
  report.phase = *phase == "begin" ? GestureReport::Phase::kBegin : GestureReport::Phase::kChange;
  report.offset = {dx.value_or(0), dy.value_or(0)};
  report.scale = scale.value_or(1);
  report.rotation = rotation.value_or(0);
  report.location = {x.value_or(0), y.value_or(0)};
  recognizer->inject(report);
  return DriverAnswer::success();
}

}  // namespace kestrum
