/*
 * Keeps weak links to a form's text fields and main button, and checks on every query which of
 * them are still alive and shown.
 */
#include "platform/display/form.h"

#include "platform/display/button.h"
#include "platform/display/text_input.h"

namespace kestrum {

void Form::set_fields(const std::vector<TextInput*>& fields) {
  // Replaces the earlier list. Entries must not be null, because each is dereferenced.
  fields_.clear();
  for (TextInput* field : fields) fields_.push_back(weak_static_cast<TextInput>(field->weak_ptr()));
}

void Form::set_main_button(Button* button) {
  main_button_ = button ? weak_static_cast<Button>(button->weak_ptr()) : WeakPtr<Button>();
}

std::vector<TextInput*> Form::shown_fields() const {
  std::vector<TextInput*> shown;
  for (const WeakPtr<TextInput>& weak : fields_)
    if (TextInput* field = weak.get(); field && field->shown()) shown.push_back(field);
  return shown;
}

Button* Form::main_button() const {
  Button* button = main_button_.get();
  return button && button->shown() ? button : nullptr;
}

}  // namespace kestrum
