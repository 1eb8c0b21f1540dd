/*
 * Converts HTML to Pango markup by parsing it into a tree and walking that tree with an explicit
 * stack. The input first passes through limit_html_nesting; then render_element decides for each
 * element whether it is skipped, breaks the line or wraps its content in tags. MarkupWriter
 * receives tags, text and breaks in document order and delays spaces, breaks and opening tags
 * until text follows. Colours, sizes and faces are collected in SpanAttributes, which ignores
 * unusable values, so a bad attribute costs only its own effect.
 */
#include "platform/display/html_markup.h"

#include <gumbo.h>
#include <pango/pango.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/color.h"
#include "platform/display/html_nesting.h"
#include "platform/display/markup.h"

namespace kestrum {
namespace {

// Bounds, in stage pixels, that parse_size clamps every accepted font size to.
constexpr double kMinSize = 8;
constexpr double kMaxSize = 64;

struct GumboDeleter {
  void operator()(GumboOutput* out) const { gumbo_destroy_output(&kGumboDefaultOptions, out); }
};
using GumboPtr = std::unique_ptr<GumboOutput, GumboDeleter>;

std::string_view trim(std::string_view s) {
  const auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes pass
// through untouched.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A missing attribute reads as an empty view. The view points into the parse tree, so it must not
// outlive the document.
std::string_view attribute(const GumboElement& element, const char* name) {
  const GumboAttribute* a = gumbo_get_attribute(&element.attributes, name);
  return a ? std::string_view(a->value) : std::string_view();
}

// "#RRGGBB", or a colour name Pango knows; anything else is no colour.
std::optional<Rgb> parse_color(std::string_view text) {
  text = trim(text);
  if (text.size() == 7 && text[0] == '#') {
    Rgb value = 0;
    // The end check rejects partly valid digits: "#12G456" stops at the G and gives no colour.
    const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    if (ec == std::errc() && end == text.data() + 7) return value;
    return std::nullopt;
  }
  if (text.empty() || text.size() > 32) return std::nullopt;
  // Only plain letters reach Pango, so other notations such as "#F00" or "rgb(1,2,3)" give no
  // colour.
  if (!std::all_of(text.begin(), text.end(),
                   [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
    return std::nullopt;
  PangoColor color;
  if (!pango_color_parse(&color, std::string(text).c_str())) return std::nullopt;
  // Pango's channels have 16 bits; the shift keeps the high byte, so 0xFFFF becomes 0xFF.
  return static_cast<Rgb>((color.red >> 8) << 16 | (color.green >> 8) << 8 | (color.blue >> 8));
}

// A plain decimal number of stage pixels (an optional "px" after it), clamped.
std::optional<double> parse_size(std::string_view text) {
  text = trim(text);
  if (text.size() > 2 && text.substr(text.size() - 2) == "px") text.remove_suffix(2);
  // Requiring a leading digit rules out signs, "inf" and "nan". "12.5px" gives 12.5, "3" is raised
  // to 8, and "12em" fails the end check below.
  if (text.empty() || !(text[0] >= '0' && text[0] <= '9')) return std::nullopt;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return std::clamp(value, kMinSize, kMaxSize);
}

// The attributes of one <span>; empty when nothing in it was usable.
class SpanAttributes {
 public:
  void color(std::optional<Rgb> c) {
    if (c) add("foreground", markup_color(*c));
  }
  // A size of 16 is written as 16384. Without a value the span keeps whatever it had.
  void size(std::optional<double> px) {
    // The text context runs at 72 dpi: 1024ths of a point are 1024ths of a stage pixel.
    if (px) add("size", std::to_string(std::lround(*px * 1024)));
  }
  void face(std::string_view faces) {
    faces = trim(faces);
    // As named: the box that shows the markup resolves them with its set-up.
    if (!faces.empty()) add("font_family", faces);
  }
  // A later declaration of the same attribute wins, as in CSS; Pango refuses a repeat.
  void add(std::string_view name, std::string_view value) {
    // Overwriting in place keeps each name unique, so a <span> never carries the same attribute
    // twice.
    for (auto& [n, v] : attributes_) {
      if (n == name) {
        v = value;
        return;
      }
    }
    attributes_.emplace_back(name, value);
  }
  bool empty() const { return attributes_.empty(); }
  std::string text() const {
    std::string out;
    for (const auto& [name, value] : attributes_) {
      out += ' ';
      out += name;
      out += "=\"";
      // Face names come straight from the HTML, so values are escaped before they go between the
      // quotes.
      out += markup_escape(value);
      out += '"';
    }
    return out;
  }

 private:
  std::vector<std::pair<std::string, std::string>> attributes_;
};

void add_style(SpanAttributes& span, std::string_view style) {
  while (!style.empty()) {
    const size_t semi = style.find(';');
    const std::string_view decl = style.substr(0, semi);
    // The rest is advanced before the declaration is examined, so skipping a malformed one cannot
    // stall the loop.
    style = semi == std::string_view::npos ? std::string_view() : style.substr(semi + 1);
    const size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = lower(trim(decl.substr(0, colon)));
    // Values are lower-cased too, so "Bold" and "12PX" are recognised.
    const std::string value = lower(trim(decl.substr(colon + 1)));
    if (name == "color") {
      span.color(parse_color(value));
    } else if (name == "font-size") {
      span.size(parse_size(value));
    } else if (name == "font-weight") {
      if (value == "bold" || value == "bolder" || value == "600" || value == "700" ||
          value == "800" || value == "900")
        span.add("weight", "bold");
    } else if (name == "font-style") {
      if (value == "italic" || value == "oblique") span.add("style", "italic");
    } else if (name == "text-decoration") {
      // A substring search, because the property may list several words, as in "underline dotted".
      if (value.find("underline") != std::string::npos) span.add("underline", "single");
    }
  }
}

// What an element becomes in the markup.
struct Rendering {
  // kInline adds no break, kSkip drops the element with its whole subtree, and kLineBreak emits a
  // break without visiting children. The other kinds put breaks around their content.
  enum class Kind { kInline, kSkip, kBlock, kParagraph, kLineBreak, kListItem };
  Kind kind = Kind::kInline;
  std::string open = {}, close = {};
};

Rendering tags(std::string open, std::string close) {
  return {Rendering::Kind::kInline, std::move(open), std::move(close)};
}
Rendering of_kind(Rendering::Kind kind) {
  return {kind};
}

Rendering spanned(const SpanAttributes& span) {
  // With no usable attribute the element becomes plain inline content: no tags are written, but
  // its children are still shown.
  if (span.empty()) return {};
  return tags("<span" + span.text() + ">", "</span>");
}

Rendering render_element(const GumboElement& element) {
  switch (element.tag) {
    case GUMBO_TAG_B:
    case GUMBO_TAG_STRONG:
      return tags("<b>", "</b>");
    case GUMBO_TAG_I:
    case GUMBO_TAG_EM:
      return tags("<i>", "</i>");
    case GUMBO_TAG_U:
      return tags("<u>", "</u>");
    case GUMBO_TAG_BR:
      return of_kind(Rendering::Kind::kLineBreak);
    case GUMBO_TAG_P:
      return of_kind(Rendering::Kind::kParagraph);
    case GUMBO_TAG_LI:
      return of_kind(Rendering::Kind::kListItem);
    case GUMBO_TAG_A: {
      SpanAttributes span;
      span.color(theme::kAccent);
      span.add("underline", "single");
      return spanned(span);
    }
    case GUMBO_TAG_FONT: {
      SpanAttributes span;
      span.color(parse_color(attribute(element, "color")));
      span.size(parse_size(attribute(element, "size")));
      span.face(attribute(element, "face"));
      return spanned(span);
    }
    case GUMBO_TAG_SPAN: {
      SpanAttributes span;
      add_style(span, attribute(element, "style"));
      return spanned(span);
    }
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
      return of_kind(Rendering::Kind::kSkip);
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_HR:
      // No markup of their own, but their text must not run into the next line's.
      return of_kind(Rendering::Kind::kBlock);
    // Unlisted elements, including html and body, add neither tags nor breaks, and their text is
    // kept.
    default:
      return {};
  }
}

// Collects text with HTML's white-space rule (runs fold to one space) and puts line
// breaks only between pieces of text, so none lead or trail.
class MarkupWriter {
 public:
  // An opening tag waits for its first text, so that a space or line break pending from
  // before it stays outside (an underline must not start with a space).
  void open(std::string_view tag) { pending_open_ += tag; }
  // Pending opening tags are written first, so an element without text still yields a balanced
  // pair such as "<b></b>". A pending space is left alone and lands after the closing tag: "<u>y
  // </u>z" becomes "<u>y</u> z".
  void close(std::string_view tag) {
    out_ += pending_open_;
    pending_open_.clear();
    out_ += tag;
  }

  // Folds white space within and across calls. "a \n b" becomes "a b", while a trailing space is
  // only remembered in space_ for the next text. A piece made up of white space alone writes
  // nothing.
  void text(std::string_view text) {
    std::string run;
    for (const char c : text) {
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        space_ = true;
        continue;
      }
      if (run.empty()) {
        begin_text();
      } else if (space_) {
        run += ' ';
        space_ = false;
      }
      run += c;
    }
    out_ += markup_escape(run);
  }

  // Capped at two newlines, so three <br> in a row still leave one blank line.
  void line_break() { breaks_ = std::min(breaks_ + 1, 2); }
  // Takes the maximum instead of adding, so the end of one block and the start of the next share a
  // single newline.
  void block_edge() { breaks_ = std::max(breaks_, 1); }
  void paragraph_edge() { breaks_ = 2; }

  // Moves the buffer out, so it must be the last call on the writer.
  std::string take() {
    out_ += pending_open_;
    return std::move(out_);
  }

 private:
  // Writes the separator owed before the first character of a run. Breaks take precedence over a
  // space, and before the very first text neither is written. Pending tags come after the
  // separator, so "x <u>y</u>" keeps the space outside the underline.
  void begin_text() {
    if (started_) {
      if (breaks_ > 0)
        out_.append(static_cast<size_t>(breaks_), '\n');
      else if (space_)
        out_ += ' ';
    }
    out_ += pending_open_;
    pending_open_.clear();
    started_ = true;
    breaks_ = 0;
    space_ = false;
  }

  std::string out_;
  std::string pending_open_;
  bool started_ = false;
  bool space_ = false;
  int breaks_ = 0;
};

// An element being walked: the index of its next child, and the rendering whose closing tag is due
// once the children are done.
struct Frame {
  const GumboNode* node;
  unsigned next;
  Rendering rendering;
};

// Called before an element's opening tag and after its closing tag, so the breaks fall outside the
// markup.
void edge(MarkupWriter& writer, Rendering::Kind kind) {
  if (kind == Rendering::Kind::kParagraph)
    writer.paragraph_edge();
  else if (kind != Rendering::Kind::kInline)
    writer.block_edge();
}

}  // namespace

std::string html_to_markup(std::string_view html) {
  // Gumbo's nodes keep pointers into the buffer they were parsed from, so this string is declared
  // before the document and outlives it.
  const std::string bounded = limit_html_nesting(html, kHtmlMaxDepth);
  const GumboPtr doc(
      gumbo_parse_with_options(&kGumboDefaultOptions, bounded.data(), bounded.size()));
  if (!doc) return {};
  MarkupWriter writer;
  // Iterative: the tree is shallow once bounded, but the walk need not rely on it.
  std::vector<Frame> stack;
  stack.push_back({doc->root, 0, {}});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    // Only elements and templates are pushed, so reading the element member of the node's union is
    // valid here.
    const GumboVector& children = frame.node->v.element.children;
    if (frame.next >= children.length) {
      writer.close(frame.rendering.close);
      edge(writer, frame.rendering.kind);
      stack.pop_back();
      continue;
    }
    const auto* child = static_cast<const GumboNode*>(children.data[frame.next++]);
    switch (child->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        writer.text(child->v.text.text);
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        Rendering r = render_element(child->v.element);
        // This break leaves only the switch. As nothing is pushed, the subtree is never visited.
        if (r.kind == Rendering::Kind::kSkip) break;
        if (r.kind == Rendering::Kind::kLineBreak) {
          writer.line_break();
          break;
        }
        edge(writer, r.kind);
        writer.open(r.open);
        // The no-break space is not in the writer's white-space set, so it is not folded away and
        // keeps the bullet on the line of its text.
        if (r.kind == Rendering::Kind::kListItem) writer.text("\u2022\u00A0");
        // Pushing may reallocate the stack and invalidate `frame`, so nothing may use it after
        // this.
        stack.push_back({child, 0, std::move(r)});
        break;
      }
      default:
        break;  // comments and the document type show nothing
    }
  }
  return writer.take();
}

}  // namespace kestrum
