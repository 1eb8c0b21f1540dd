#pragma once
#include <string>

namespace kestrum {

class AppShell;
class ExplorerHeader;
class Node;
class TapRule;

// The explorer's navigation state: where the tabs stand and whether the master list is
// the listing level.
struct NavigationState {
  bool ismaster = true;
  std::string status_live_past = "live";  // "live", "past" or "overview"
  std::string status_last = "live";       // the last listing tab
};

// What the explorer lends its content controller and, through it, the pages: the root, the
// header, the tap rule and the scroller's two operations. The explorer outlives them all.
class ExplorerFrame {
 public:
  virtual AppShell& shell() = 0;
  virtual ExplorerHeader& header() = 0;
  virtual TapRule& tap_rule() = 0;
  virtual NavigationState& navigation() = 0;
  // The photo viewer `bigPhoto`, above the content and the header.
  virtual Node& bigPhoto() = 0;
  // The content at (0, 0) under the scroller, measured now and shown from its top.
  virtual void renew_scroller(Node& content) = 0;
  // The scroller lets go of its content, which shows from its top again.
  virtual void detach_scroller() = 0;
  // The back action, as if the header's back button had been pressed.
  virtual void inner_back() = 0;

 protected:
  ~ExplorerFrame() = default;
};

}  // namespace kestrum
