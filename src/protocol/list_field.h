#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrum::protocol {

// Split at every ","; pieces are not trimmed and an empty text is one empty piece.
std::vector<std::string> split_list(std::string_view text);

using ListPair = std::pair<std::string, std::string>;

// Pairs two lists by position: `leading` decides how many entries there are, a missing
// partner is empty text, surplus partners are ignored.
std::vector<ListPair> pair_lists(const std::vector<std::string>& leading,
                                 const std::vector<std::string>& partners);

}  // namespace kestrum::protocol
