#pragma once
#include <string>
#include <string_view>

namespace kestrum {

// The HTML with every start tag dropped that would open an element deeper than
// `max_depth` (the text inside stays). It follows the tokenizer closely enough to find
// where tags end (quoted attribute values, comments, raw-text elements) and counts
// formatting elements until their end tag, since the parser reopens them after a block
// closes them (a few of them at most may be open at once); everything it keeps is copied
// byte for byte.
std::string limit_html_nesting(std::string_view html, int max_depth);

}  // namespace kestrum
