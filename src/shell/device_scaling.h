#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/display/scale_mode.h"

namespace kestrum {

// The device model in an OS description: the part before the first comma of its last word
// ("iPhone OS 10.3 iPad6,11" gives "iPad6"); none when that word has no comma.
std::optional<std::string> device_model(std::string_view os_description);

// Tablets keep the whole stage in view; every other device fills its screen.
ScaleMode scale_mode_for(std::string_view os_description);

}  // namespace kestrum
