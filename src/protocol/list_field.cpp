/*
 * Splits comma-joined text and pairs two lists by index.
 */
#include "protocol/list_field.h"

namespace kestrum::protocol {

std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> pieces;
  for (;;) {
    const size_t comma = text.find(',');
    // A trailing comma leaves empty text for one more round, so "a," gives "a" and "".
    pieces.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return pieces;
    text.remove_prefix(comma + 1);
  }
}

std::vector<ListPair> pair_lists(const std::vector<std::string>& leading,
                                 const std::vector<std::string>& partners) {
  std::vector<ListPair> pairs;
  pairs.reserve(leading.size());
  for (size_t i = 0; i < leading.size(); ++i) {
    // Leading a, b with the single partner x gives (a, x) and (b, "").
    pairs.emplace_back(leading[i], i < partners.size() ? partners[i] : std::string());
  }
  return pairs;
}

}  // namespace kestrum::protocol
