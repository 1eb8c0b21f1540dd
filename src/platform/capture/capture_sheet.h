#pragma once
#include <string>

#include "platform/signal.h"

namespace kestrum {

class Button;
class Container;
class Node;
class Stage;
class TextBox;

// A full-screen sheet over the app on the stage's top layer, as the camera and the picker
// show them: a title bar with Cancel, and a body below it. While it is open it takes every
// touch (its backdrop covers the stage). Cancel, Escape and the sheet's own close all emit
// `cancelled`; the owner then drops the sheet, which takes its nodes off the stage.
// Node names start with `prefix` ("camera", "picker"): <prefix>_sheet, <prefix>_title,
// <prefix>_cancel, <prefix>_body.
class CaptureSheet {
 public:
  static constexpr double kHeaderHeight = 72;

  CaptureSheet(Stage& stage, const std::string& prefix, const std::string& title);
  ~CaptureSheet();
  CaptureSheet(const CaptureSheet&) = delete;
  CaptureSheet& operator=(const CaptureSheet&) = delete;

  // Where the owner puts its content: stage coordinates, from the header's foot down.
  Container& body() { return *body_; }
  Node& root();

  Signal<> cancelled;

 private:
  Stage& stage_;
  Container* root_ = nullptr;
  Container* body_ = nullptr;
};

}  // namespace kestrum
