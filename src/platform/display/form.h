#pragma once
#include <string>
#include <vector>

#include "platform/display/container.h"
#include "platform/weak.h"

namespace kestrum {

class Button;
class TextInput;

// A group of text fields and the button that sends them, as a keyboard sees it: the stage
// moves the focus through the fields in their order (Tab, Shift+Tab) and presses the main
// button on Return. It groups like a container and reports itself as one.
class Form : public Container {
 public:
  Form() = default;
  explicit Form(std::string name) : Container(std::move(name)) {}

  // The fields in focus order; fields that die later simply drop out.
  void set_fields(const std::vector<TextInput*>& fields);
  void set_main_button(Button* button);

  // The fields still alive and shown, in order.
  std::vector<TextInput*> shown_fields() const;
  // The main button while it is alive and shown, else nullptr.
  Button* main_button() const;

 private:
  std::vector<WeakPtr<TextInput>> fields_;
  WeakPtr<Button> main_button_;
};

}  // namespace kestrum
