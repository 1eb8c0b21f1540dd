#pragma once
#include <string>
#include <string_view>

#include "platform/display/char_set.h"
#include "platform/display/text_box.h"
#include "platform/signal.h"

namespace kestrum {

// An editable text field, one-line or multi-line. Typing goes through the allowed set; a
// password field masks everything it shows. Keys reach it through the stage while focused.
class TextInput : public TextBox {
 public:
  static constexpr std::string_view kMask = "\u2022";

  TextInput();
  explicit TextInput(std::string name, TextFormat format = {});
  std::string_view kind() const override { return "input"; }

  std::string text() const override { return value_; }
  // What the field shows: its text, or the mask in password mode.
  std::string shown_text() const override;
  // Replaces the text (no change signal: only typing emits it); the caret goes to the end.
  void set_text(std::string text) override;

  void set_restrict(std::string_view pattern);
  const CharSet& restriction() const { return restrict_; }
  bool password() const { return password_; }
  void set_password(bool v);
  // 0 = no limit; counted in characters.
  void set_max_chars(size_t n) { max_chars_ = n; }

  // The caret, in characters from the start.
  size_t caret() const { return caret_; }
  void set_caret(size_t index);
  bool focused() const { return focused_; }
  // Where the caret is drawn, in box coordinates: a focused one-line field whose text is
  // wider than its box scrolls so the caret stays inside.
  double caret_x() const;

  // Editing at the caret, as the keyboard does it. Each returns whether the text changed.
  bool type_text(std::string_view utf8);
  bool backspace();
  // Multi-line: a line break. One-line: emits `entered`.
  void enter();

  Signal<TextInput&> focus_in;
  Signal<TextInput&> focus_out;
  Signal<TextInput&> changed;
  Signal<TextInput&> entered;

 protected:
  bool shows_markup() const override { return false; }
  Rgb border_color() const override;
  void paint(PaintContext& context) const override;
  double text_shift_x() const override;

 private:
  static constexpr double kCaretWidth = 1.5;
  // The caret as the layout places it, before any scrolling.
  CaretBox unscrolled_caret() const;
  friend class Stage;
  void set_focused(bool v);
  void refresh();

  std::string value_;
  CharSet restrict_;
  bool password_ = false;
  size_t max_chars_ = 0;
  size_t caret_ = 0;
  bool focused_ = false;
};

}  // namespace kestrum
