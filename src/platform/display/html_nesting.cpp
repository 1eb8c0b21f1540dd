/*
 * Copies HTML through while dropping start tags that would nest too deeply, without building a
 * tree. NestingLimiter jumps from one '<' to the next, and markup_at copies comments and
 * declarations whole and sends tags to start_tag or end_tag. Those keep an approximate record of
 * what is open: a stack for ordinary elements and counts by name for formatting ones, which
 * together form the depth. Text between tags is always copied.
 */
#include "platform/display/html_nesting.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace kestrum {
namespace {

// These take no end tag, so they never count towards the depth.
constexpr std::array kVoid = {"area",  "base",  "basefont", "bgsound", "br",    "col",
                              "embed", "frame", "hr",       "img",     "input", "keygen",
                              "link",  "meta",  "param",    "source",  "track", "wbr"};
// Tracked by count instead of on the stack, because HTML lets them close out of order.
constexpr std::array kFormatting = {"a",    "b", "big",   "code",   "em",     "font", "i",
                                    "nobr", "s", "small", "strike", "strong", "tt",   "u"};
// Their content is text up to their own end tag.
constexpr std::array kRawText = {"script", "style",   "textarea", "title",   "xmp",
                                 "iframe", "noembed", "noframes", "noscript"};
// Start tags that close an open paragraph.
constexpr std::array kClosesParagraph = {
    "address", "article", "aside", "blockquote", "div", "dl",      "fieldset", "footer", "form",
    "h1",      "h2",      "h3",    "h4",         "h5",  "h6",      "header",   "hr",     "li",
    "main",    "nav",     "ol",    "p",          "pre", "section", "table",    "ul"};

constexpr size_t kMaxFormatting = 16;

template <size_t N>
bool among(const std::array<const char*, N>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where a tag whose name starts at `name_at` ends, just past its '>' (or the end), and its
// lower-case name.
struct TagExtent {
  size_t end = 0;
  std::string name;
};

// Finds the '>' that really ends the tag: in <a title="x>y"> the first one is inside quotes and is
// passed over. A quote that never closes makes the tag run to the end of the input.
TagExtent scan_tag(std::string_view html, size_t name_at) {
  TagExtent tag;
  size_t i = name_at;
  while (i < html.size() && !is_space(html[i]) && html[i] != '/' && html[i] != '>')
    tag.name += lower(html[i++]);
  // Attributes: only a value after '=' may be quoted, and only a quote there hides a '>'.
  bool after_equals = false;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '>') return {i + 1, tag.name};
    if (c == '=') {
      after_equals = true;
      ++i;
      continue;
    }
    // White space after '=' keeps the flag, so title = "x>y" works too. The first other character
    // clears it, so a quote inside an unquoted value hides nothing.
    if (after_equals && !is_space(c)) {
      after_equals = false;
      if (c == '"' || c == '\'') {
        const size_t close = html.find(c, i + 1);
        if (close == std::string_view::npos) return {html.size(), tag.name};
        i = close + 1;
        continue;
      }
    }
    ++i;
  }
  return {html.size(), tag.name};
}

// Only the text is lower-cased, so the needle must already be in lower case.
size_t find_ci(std::string_view html, std::string_view needle, size_t from) {
  for (size_t i = from; i + needle.size() <= html.size(); ++i) {
    bool same = true;
    for (size_t k = 0; k < needle.size() && same; ++k) same = lower(html[i + k]) == needle[k];
    if (same) return i;
  }
  return std::string_view::npos;
}

class NestingLimiter {
 public:
  NestingLimiter(std::string_view html, int max_depth) : html_(html), max_depth_(max_depth) {}

  std::string run() {
    // The output is made solely of pieces of the input, so it never needs more room than this.
    out_.reserve(html_.size());
    size_t i = 0;
    while (i < html_.size()) {
      const size_t lt = html_.find('<', i);
      if (lt == std::string_view::npos) {
        out_.append(html_.substr(i));
        break;
      }
      out_.append(html_.substr(i, lt - i));
      // Each branch of markup_at returns a position beyond `lt`, which guarantees that the loop
      // ends.
      i = markup_at(lt);
    }
    return std::move(out_);
  }

 private:
  size_t depth() const { return open_.size() + formatting_open_; }

  // Handles what starts at `lt` and returns where the text goes on.
  size_t markup_at(size_t lt) {
    const std::string_view rest = html_.substr(lt);
    if (rest.substr(0, 4) == "<!--") {
      const size_t close = html_.find("-->", lt + 4);
      return copy(lt, close == std::string_view::npos ? html_.size() : close + 3);
    }
    if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
      const size_t close = html_.find('>', lt);
      return copy(lt, close == std::string_view::npos ? html_.size() : close + 1);
    }
    if (rest.size() > 2 && rest[1] == '/' && is_alpha(rest[2])) {
      const TagExtent tag = scan_tag(html_, lt + 2);
      end_tag(tag.name);
      return copy(lt, tag.end);
    }
    if (rest.size() > 1 && is_alpha(rest[1])) return start_tag(lt);
    // A '<' that starts no tag, as in "a < b", is copied alone and scanning resumes right after
    // it.
    out_ += '<';
    return lt + 1;
  }

  size_t start_tag(size_t lt) {
    const TagExtent tag = scan_tag(html_, lt + 1);
    size_t end = tag.end;
    const bool raw = among(kRawText, tag.name) || tag.name == "plaintext";
    // Moves the end past the content and its end tag, so the element is copied or dropped as one
    // piece and tags inside it are not counted.
    if (raw) end = raw_text_end(tag.name, end);
    if (among(kVoid, tag.name)) return copy(lt, end);
    // A new block ends an open paragraph without an end tag. Otherwise 200 unclosed <p> in a row
    // would look 200 levels deep instead of one.
    if (among(kClosesParagraph, tag.name)) close_open("p");
    if (tag.name == "li") close_open("li");
    // Too deep: the tag goes; a raw-text element's content goes with it, since it was
    // never meant to be read as text.
    if (static_cast<int>(depth()) >= max_depth_) return end;
    if (among(kFormatting, tag.name)) {
      // The parser reopens every formatting element still open in each new block, so
      // their number multiplies the output: a few are all any text needs.
      if (formatting_open_ >= kMaxFormatting) return end;
      ++formatting_[tag.name];
      ++formatting_open_;
    } else if (!raw) {
      // Raw-text elements are left out because the copy already includes their end.
      open_.push_back(tag.name);
    }
    return copy(lt, end);
  }

  size_t raw_text_end(const std::string& name, size_t from) const {
    if (name == "plaintext") return html_.size();
    const size_t close = find_ci(html_, "</" + name, from);
    if (close == std::string_view::npos) return html_.size();
    const size_t gt = html_.find('>', close);
    return gt == std::string_view::npos ? html_.size() : gt + 1;
  }

  void end_tag(const std::string& name) {
    // The count is checked so that a stray end tag cannot take it below zero; formatting_open_
    // stays the sum of all counts.
    if (auto it = formatting_.find(name); it != formatting_.end() && it->second > 0) {
      --it->second;
      --formatting_open_;
      return;
    }
    close_open(name);
  }

  // Closes the innermost element of that name and everything opened after it: with div, p, span
  // open, closing p leaves div. Without a match the stack is unchanged.
  void close_open(std::string_view name) {
    const auto it = std::find(open_.rbegin(), open_.rend(), name);
    if (it != open_.rend()) open_.erase(std::next(it).base(), open_.end());
  }

  // Returns `to`, so callers can copy a piece and resume behind it in one step.
  size_t copy(size_t from, size_t to) {
    out_.append(html_.substr(from, to - from));
    return to;
  }

  std::string_view html_;
  int max_depth_;
  std::string out_;
  std::vector<std::string> open_;
  std::map<std::string, int, std::less<>> formatting_;
  size_t formatting_open_ = 0;
};

}  // namespace

std::string limit_html_nesting(std::string_view html, int max_depth) {
  return NestingLimiter(html, max_depth).run();
}

}  // namespace kestrum
