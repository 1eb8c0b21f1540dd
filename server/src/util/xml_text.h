#pragma once
#include <string>
#include <string_view>

namespace kestrum::server {

// True when an XML document can carry `text` as it is: well-formed UTF-8 whose every code
// point is an XML character (tab, line feed, carriage return, U+0020-U+D7FF,
// U+E000-U+FFFD, U+10000-U+10FFFF). NUL, other C0 controls, surrogates, U+FFFE, U+FFFF and
// malformed bytes are not.
bool xml_carries(std::string_view text);

// `text` with every byte or code point a document cannot carry replaced by U+FFFD.
std::string xml_safe(std::string_view text);

}  // namespace kestrum::server
