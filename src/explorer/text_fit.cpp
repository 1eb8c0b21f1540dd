/*
 * Finds the cut by trial layout: the box itself is filled with candidate texts and its line count
 * read back, so its width and format must be set beforehand.
 */
#include "explorer/text_fit.h"

#include <string>

#include "platform/display/text_box.h"
#include "platform/utf8.h"

namespace kestrum {
namespace {
constexpr std::string_view kEllipsis = "\u2026";
}  // namespace

bool cut_to_lines(TextBox& box, std::string_view text, int max_lines) {
  box.set_word_wrap(true);
  box.set_text(std::string(text));
  if (box.num_lines() <= max_lines) return false;
  // The longest prefix, in whole code points, that still fits with the ellipsis after it.
  const size_t length = utf8_length(text);
  // `fits` only moves to a length that passed and `too_long` to one that failed; with 10 code
  // points the first probe is 5, then 7 or 2.
  size_t fits = 0, too_long = length;
  while (too_long - fits > 1) {
    const size_t mid = (fits + too_long) / 2;
    box.set_text(std::string(text.substr(0, utf8_offset(text, mid))) + std::string(kEllipsis));
    if (box.num_lines() <= max_lines) {
      fits = mid;
    } else {
      too_long = mid;
    }
  }
  std::string head(text.substr(0, utf8_offset(text, fits)));
  while (!head.empty() && head.back() == ' ') head.pop_back();
  // Set again because the last probe may have been one that ran over.
  box.set_text(head + std::string(kEllipsis));
  return true;
}

}  // namespace kestrum
