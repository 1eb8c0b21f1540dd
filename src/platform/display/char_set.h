#pragma once
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrum {

// The characters an input field takes, written as ranges and single characters:
// "A-Z@_.0-9". "^" makes what follows it excluded ("^ " takes everything but a space) and
// "\" takes the next character literally ("\-", "\^", "\\"). Empty takes everything.
class CharSet {
 public:
  CharSet() = default;
  static CharSet parse(std::string_view pattern);

  bool allows_everything() const { return everything_; }
  bool allows(char32_t c) const;
  // The character to enter for `c`: itself when allowed; otherwise its other-case twin
  // when only that is allowed (so "a" types "A" into an "A-Z" field); otherwise none.
  std::optional<char32_t> admit(char32_t c) const;

 private:
  struct Range {
    char32_t first, last;
    bool exclude;
  };
  bool everything_ = true;
  bool starts_excluding_ = false;
  std::vector<Range> ranges_;
};

}  // namespace kestrum
