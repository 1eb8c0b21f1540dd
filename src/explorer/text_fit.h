#pragma once
#include <string_view>

namespace kestrum {

class TextBox;

// Shows `text` as plain text in a word-wrapping box, cut with an ellipsis so that it takes
// at most `max_lines` lines of the box's width. True when it had to be cut.
bool cut_to_lines(TextBox& box, std::string_view text, int max_lines);

}  // namespace kestrum
