#pragma once
#include "platform/display/button.h"
#include "platform/display/container.h"

namespace kestrum {

class AssetSource;

// `login_scene1`: what the app is for, and the `login_button` that slides the form in.
class LoginIntroPanel {
 public:
  LoginIntroPanel(const AssetSource& assets, Node& parent);
  Node& node() const { return *root_; }
  Button& login_button() const { return *login_button_; }

 private:
  Container* root_ = nullptr;
  Button* login_button_ = nullptr;
};

}  // namespace kestrum
