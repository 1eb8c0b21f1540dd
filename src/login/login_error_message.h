#pragma once
#include "platform/display/container.h"

namespace kestrum {

class AssetSource;

// The form's `error`: a card that says the sign-in failed, for a refused login and for an
// unreachable server alike. Built fully transparent; the form fades it in and out.
class LoginErrorMessage {
 public:
  LoginErrorMessage(const AssetSource& assets, Node& parent, double x, double y);
  Node& node() const { return *root_; }

 private:
  Container* root_ = nullptr;
};

}  // namespace kestrum
