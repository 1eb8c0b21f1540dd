#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/display/color.h"

namespace kestrum {

// Pango markup for rich texts. Sizes are stage pixels.

// Escapes &, <, >, ' and " so a plain text can go inside markup.
std::string markup_escape(std::string_view plain);

struct SpanStyle {
  std::optional<Rgb> color = std::nullopt;
  double size = 0;  // 0 = the box's own size
  bool bold = false;
  bool italic = false;
  std::string font = {};  // empty = the box's own face
};

// <span ...>escaped text</span>
std::string markup_span(std::string_view plain, const SpanStyle& style);
// "#RRGGBB"
std::string markup_color(Rgb color);

// The app's two-line section text: a grey caption line (size 16), a line break, and a
// light grey value line (size 25 unless given).
std::string two_line_markup(std::string_view caption, std::string_view value,
                            double value_size = 25);

}  // namespace kestrum
