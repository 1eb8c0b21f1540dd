#pragma once
#include <string>
#include <string_view>

#include "platform/display/container.h"
#include "platform/display/svg_node.h"
#include "platform/display/text_input.h"

namespace kestrum {

class AssetSource;

// One input row of the form: a rounded frame, an icon and the text field itself, which
// carries the field's name. The frame lights up while the field has the focus.
class LoginField {
 public:
  // Builds the row under `parent` with its top left corner at (x, y).
  LoginField(const AssetSource& assets, Node& parent, std::string field_name,
             std::string_view icon_file, std::string_view placeholder, double x, double y);
  LoginField(const LoginField&) = delete;
  LoginField& operator=(const LoginField&) = delete;
  ~LoginField();

  TextInput& input() const { return *input_; }
  // What the field shows while it holds nothing of the user's.
  std::string_view placeholder() const { return placeholder_; }

 private:
  void show_focus(bool focused);

  Container* row_ = nullptr;
  SvgNode* frame_ = nullptr;
  SvgNode* frame_focused_ = nullptr;
  TextInput* input_ = nullptr;
  std::string placeholder_;
  WeakPtr<Node> input_alive_;
};

}  // namespace kestrum
