#pragma once
#include <string>
#include <string_view>

#include "platform/display/text_box.h"

namespace kestrum {

// A wrapped, non-interactive text block under `parent`, `width` wide, growing downward to
// fit its text.
TextBox* add_login_text(Node& parent, std::string name, std::string_view text, TextFormat format,
                        double x, double y, double width);

}  // namespace kestrum
