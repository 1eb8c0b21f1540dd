#include "platform/display/markup.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/utf8.h"

namespace kestrum {

// Text from the server may hold bytes that are not UTF-8; Pango refuses such markup
// whole, so each malformed byte becomes U+FFFD and the rest still shows as intended.
std::string markup_escape(std::string_view plain) {
  std::string out;
  out.reserve(plain.size());
  for (const char c : utf8_sanitize(plain)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string markup_color(Rgb color) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(color & 0xFFFFFF));
  return buf;
}

std::string markup_span(std::string_view plain, const SpanStyle& style) {
  std::string open = "<span";
  if (style.color) open += " foreground=\"" + markup_color(*style.color) + "\"";
  // The text context runs at 72 dpi, so 1024ths of a point are 1024ths of a stage pixel.
  if (style.size > 0) open += " size=\"" + std::to_string(std::lround(style.size * 1024)) + "\"";
  if (style.bold) open += " weight=\"bold\"";
  if (style.italic) open += " style=\"italic\"";
  // The faces as named: the box that shows the markup resolves them with its set-up.
  if (!style.font.empty()) open += " font_family=\"" + markup_escape(style.font) + "\"";
  return open + ">" + markup_escape(plain) + "</span>";
}

std::string two_line_markup(std::string_view caption, std::string_view value, double value_size) {
  return markup_span(caption, {.color = theme::kGrey, .size = 16}) + "\n" +
         markup_span(value, {.color = theme::kLightGrey, .size = value_size});
}

}  // namespace kestrum
