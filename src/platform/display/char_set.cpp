/*
 * Compiles a pattern into an ordered list of allowing and excluding ranges, then tests characters
 * against it.
 */
#include "platform/display/char_set.h"

#include "platform/utf8.h"

namespace kestrum {

CharSet CharSet::parse(std::string_view pattern) {
  CharSet set;
  if (pattern.empty()) return set;
  set.everything_ = false;
  const std::vector<char32_t> cps = utf8_decode(pattern);
  bool excluding = false;
  for (size_t i = 0; i < cps.size(); ++i) {
    char32_t c = cps[i];
    if (c == U'^') {
      // A set that starts by excluding takes everything else.
      if (set.ranges_.empty() && !excluding) set.starts_excluding_ = true;
      excluding = !excluding;
      continue;
    }
    // An escaped character is taken literally; a backslash at the very end stands for itself.
    if (c == U'\\' && i + 1 < cps.size()) c = cps[++i];
    char32_t last = c;
    // A range needs a character after the dash, so in "a-" the dash is an entry of its own.
    if (i + 2 < cps.size() && cps[i + 1] == U'-') {
      char32_t end = cps[i + 2];
      size_t used = 2;
      if (end == U'\\' && i + 3 < cps.size()) {
        end = cps[i + 3];
        used = 3;
      }
      last = end;
      i += used;
    }
    // Reversed ends are accepted: "z-a" means the same as "a-z".
    if (last < c) std::swap(c, last);
    set.ranges_.push_back({c, last, excluding});
  }
  return set;
}

bool CharSet::allows(char32_t c) const {
  if (everything_) return true;
  // Later parts of the pattern override earlier ones.
  bool allowed = starts_excluding_;
  // With "a-z^m", 'm' is first allowed by a-z and then refused by the excluding entry.
  for (const Range& r : ranges_)
    if (c >= r.first && c <= r.last) allowed = !r.exclude;
  return allowed;
}

std::optional<char32_t> CharSet::admit(char32_t c) const {
  if (allows(c)) return c;
  // The other case is tried for ASCII letters only: where just A-Z is allowed, 'q' is admitted as
  // 'Q'.
  char32_t twin = c;
  if (c >= U'a' && c <= U'z')
    twin = c - U'a' + U'A';
  else if (c >= U'A' && c <= U'Z')
    twin = c - U'A' + U'a';
  if (twin != c && allows(twin)) return twin;
  return std::nullopt;
}

}  // namespace kestrum
