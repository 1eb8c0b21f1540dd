#pragma once
#include <string>
#include <string_view>

namespace kestrum {

// Server HTML (notifications, overview texts) as Pango markup for a rich text box.
//
// Kept: b, i, u, br, p, font (color, size, face), a, li, span (its style's color,
// font-size, font-weight, font-style and text-decoration). Every other element loses its
// markup and keeps its text; script, style, head, title, template and noscript lose their
// text too. Nothing is ever fetched: images vanish, links are drawn as links and lead
// nowhere. Entities are decoded and the text escaped again, so the result is always markup
// that Pango accepts, whatever the input.
std::string html_to_markup(std::string_view html);

// How deep elements may nest before further start tags are dropped (their text stays).
// The HTML parser walks its stack of open elements for every tag, so an unbounded depth
// costs quadratic time.
inline constexpr int kHtmlMaxDepth = 128;

}  // namespace kestrum
