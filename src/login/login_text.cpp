/*
 * Creates a text node that ignores touches and hands it to the parent; the returned pointer does
 * not own it.
 */
#include "login/login_text.h"

namespace kestrum {

TextBox* add_login_text(Node& parent, std::string name, std::string_view text, TextFormat format,
                        double x, double y, double width) {
  auto box = std::make_unique<TextBox>(std::string(text), std::move(format));
  box->set_name(std::move(name));
  box->set_multiline(true);
  box->set_word_wrap(true);
  // The height of 1 is only a start; auto-sizing fits it to the text.
  box->set_box_size(width, 1);
  box->set_auto_size(AutoSize::kLeft);
  box->set_position(x, y);
  box->set_touchable(false);
  return parent.add_child(std::move(box));
}

}  // namespace kestrum
