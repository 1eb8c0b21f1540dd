#pragma once

namespace kestrum {

class AppShell;
class ExplorerHeader;
class Node;
class TapRule;

// What the explorer lends its content controller and, through it, the pages: the root, the
// header, the tap rule and the scroller's two operations. The explorer outlives them all.
class ExplorerFrame {
 public:
  virtual AppShell& shell() = 0;
  virtual ExplorerHeader& header() = 0;
  virtual TapRule& tap_rule() = 0;
  // The content at (0, 0) under the scroller, measured now and shown from its top.
  virtual void renew_scroller(Node& content) = 0;
  // The scroller lets go of its content, which shows from its top again.
  virtual void detach_scroller() = 0;
  // The top of the content's visible window, in the content's coordinates.
  virtual double window_top() const = 0;

 protected:
  ~ExplorerFrame() = default;
};

}  // namespace kestrum
