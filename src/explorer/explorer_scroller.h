#pragma once
#include "platform/display/node.h"

namespace kestrum {

class Stage;

// The explorer's vertical scroller over the whole 480 × 800 stage. It holds at most one
// content; attaching while attached changes nothing.
class ExplorerScroller {
 public:
  explicit ExplorerScroller(Stage& stage) : stage_(stage) {}
  ~ExplorerScroller() { detach(); }
  ExplorerScroller(const ExplorerScroller&) = delete;
  ExplorerScroller& operator=(const ExplorerScroller&) = delete;

  // Measures the content now and shows it from its top.
  void attach(Node& content);
  // Lets go of the content, which shows from its top again.
  void detach();
  Node* content() const { return content_.get(); }
  double measured_height() const { return measured_height_; }
  // The top of the visible window in the content's coordinates (0 while detached).
  double window_top() const;

 private:
  Stage& stage_;
  WeakPtr<Node> content_;
  double measured_height_ = 0;
};

}  // namespace kestrum
