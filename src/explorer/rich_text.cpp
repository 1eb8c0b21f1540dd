/*
 * Sets the converted markup first, then measures, since the height comes from the lines that
 * markup lays out.
 */
#include "explorer/rich_text.h"

#include "platform/display/html_markup.h"
#include "platform/display/text_box.h"

namespace kestrum {

double lines_height(const TextBox& text) {
  const int n = text.num_lines();
  double h = 0;
  for (int i = 0; i < n; ++i) {
    const LineMetrics line = text.line_metrics(i);
    h += line.ascent + line.descent;
    // Two lines of ascent 12, descent 4 and leading 2 give 34.
    if (i + 1 < n) h += line.leading;
  }
  return h;
}

void show_server_html(TextBox& text, std::string_view html) {
  text.set_markup(html_to_markup(html));
  text.set_height(lines_height(text) + 2 * TextBox::kGutter + kRichTextRoom);
}

}  // namespace kestrum
