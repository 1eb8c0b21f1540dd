#pragma once
#include <string_view>

namespace kestrum {

class TextBox;

// Server HTML shown in one of the explorer's rich texts, the box then as high as its laid
// out lines plus the gutter above and below and 50 more, so the scroller that measures it
// brings the last line well into view.
void show_server_html(TextBox& text, std::string_view html);

// The laid-out lines' ascents and descents, plus the leading of every line but the last.
double lines_height(const TextBox& text);

inline constexpr double kRichTextRoom = 50;

}  // namespace kestrum
