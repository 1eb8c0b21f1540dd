/*
 * Adds editing to a text box: the value and caret live here, and the base class lays out whatever
 * shown_text returns. Typing and backspace change the value, move the caret, lay out again through
 * refresh and only then emit changed, so listeners see the finished state. The caret counts
 * characters while strings and Pango count bytes, so it is converted at each use and must never
 * pass the end of the value.
 */
#include "platform/display/text_input.h"
#include "platform/display/assign.h"

#include <cairo.h>

#include <algorithm>

#include "platform/display/paint_context.h"
#include "platform/display/paint_util.h"
#include "platform/utf8.h"

namespace kestrum {

TextInput::TextInput() {
  set_box_size(200, 40);
}

TextInput::TextInput(std::string name, TextFormat format) : TextInput() {
  set_name(std::move(name));
  set_format(std::move(format));
}

void TextInput::set_text(std::string text) {
  if (text == value_) return;
  value_ = std::move(text);
  caret_ = utf8_length(value_);
  refresh();
}

void TextInput::set_restrict(std::string_view pattern) {
  // Applies to later typing only; the present value and set_text are not filtered.
  restrict_ = CharSet::parse(pattern);
}

void TextInput::set_password(bool v) {
  if (assign(password_, v)) refresh();
}

void TextInput::set_caret(size_t index) {
  index = std::min(index, utf8_length(value_));
  if (assign(caret_, index)) invalidate();
}

bool TextInput::type_text(std::string_view utf8) {
  std::string add;
  size_t length = utf8_length(value_);
  for (char32_t c : utf8_decode(utf8)) {
    // Counts the existing text and what is being added. With a limit of 5 and "abc" in the field,
    // typing "xyz" adds "xy". Refused characters use up no room.
    if (max_chars_ && length >= max_chars_) break;
    if (c == U'\r' || c == U'\n') {
      if (!multiline()) continue;
      c = U'\n';
    } else if (c < 0x20 || c == 0x7F) {
      continue;
    } else {
      auto admitted = restrict_.admit(c);
      if (!admitted) continue;
      // The set may admit a character as a different one, and that one is inserted.
      c = *admitted;
    }
    utf8_append(add, c);
    ++length;
  }
  if (add.empty()) return false;
  // Found before the caret moves, as the text goes in at the old position.
  const size_t at = utf8_offset(value_, caret_);
  value_.insert(at, add);
  caret_ += utf8_length(add);
  refresh();
  changed.emit(*this);
  return true;
}

bool TextInput::backspace() {
  if (caret_ == 0) return false;
  // A character can take several bytes: in "aé" with the caret at 2, bytes 1 to 3 are erased.
  const size_t from = utf8_offset(value_, caret_ - 1);
  const size_t to = utf8_offset(value_, caret_);
  value_.erase(from, to - from);
  --caret_;
  refresh();
  changed.emit(*this);
  return true;
}

void TextInput::enter() {
  if (multiline()) {
    // Goes through typing, so the character limit holds and changed is emitted.
    type_text("\n");
    return;
  }
  entered.emit(*this);
}

std::string TextInput::shown_text() const {
  if (!password_) return value_;
  std::string masked;
  const size_t n = utf8_length(value_);
  masked.reserve(n * kMask.size());
  for (size_t i = 0; i < n; ++i) masked += kMask;
  return masked;
}

void TextInput::set_focused(bool v) {
  // The border colour, caret and scrolling depend on focus but the layout does not, so a redraw is
  // enough.
  if (assign(focused_, v)) invalidate();
}

void TextInput::refresh() {
  content_changed();
}

Rgb TextInput::border_color() const {
  return focused_ ? theme::kAccent : TextBox::border_color();
}

TextBox::CaretBox TextInput::unscrolled_caret() const {
  // In password mode the layout holds masks of 3 bytes each, so caret 4 is at byte 12, whatever
  // the real characters take.
  const size_t byte = password_ ? caret_ * kMask.size() : utf8_offset(value_, caret_);
  return caret_box(byte);
}

// Only as far as the caret needs: text that fits, or a caret still inside, stays put.
double TextInput::text_shift_x() const {
  if (!focused_ || multiline()) return 0;
  // With the caret at 230 in a box 200 wide, the right end is 233.5 and the text shifts by 33.5.
  // The caret is then drawn from 196.5 to 198, just inside the gutter.
  const double right = unscrolled_caret().x + kCaretWidth + kGutter;
  return std::max(0.0, right - box_width());
}

double TextInput::caret_x() const {
  return unscrolled_caret().x - text_shift_x();
}

void TextInput::paint(PaintContext& ctx) const {
  // The base draws the text with the same shift that caret_x takes off, so the two stay together.
  TextBox::paint(ctx);
  if (!focused_) return;
  const CaretBox c = unscrolled_caret();
  cairo_t* cr = ctx.cr;
  set_source(cr, format().color, ctx.alpha);
  cairo_rectangle(cr, caret_x(), c.top, kCaretWidth, c.bottom - c.top);
  cairo_fill(cr);
}

}  // namespace kestrum
