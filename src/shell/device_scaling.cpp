/*
 * Picks the stage's scale mode from the device model named in the OS description.
 */
#include "shell/device_scaling.h"

namespace kestrum {

std::optional<std::string> device_model(std::string_view os_description) {
  const auto space = os_description.rfind(' ');
  const auto last_word =
      space == std::string_view::npos ? os_description : os_description.substr(space + 1);
  const auto comma = last_word.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  return std::string(last_word.substr(0, comma));
}

ScaleMode scale_mode_for(std::string_view os_description) {
  const auto model = device_model(os_description);
  // A prefix test, so "iPad6" matches whatever its number, while a missing model falls through to
  // kFill.
  const bool ipad = model && model->starts_with("iPad");
  return ipad ? ScaleMode::kShowAll : ScaleMode::kFill;
}

}  // namespace kestrum
