#pragma once
#include "platform/weak.h"

namespace kestrum {

class AssetSource;
class Button;
class MultiStateIcon;
class Node;
class TextBox;

// The two panels a connection watchdog drives. Their owner builds them; the watchdog
// only shows, hides and fills them.
struct WatchdogPanels {
  Node* mc_timeout = nullptr;  // the countdown panel
  TextBox* seconds_ = nullptr;
  Node* mc_retry = nullptr;  // the retry panel
  Button* retry_button = nullptr;
  MultiStateIcon* error_icon = nullptr;  // 1 default, 2 no connection
  // Expires when the panels are dropped, so a late timer never touches them.
  WeakPtr<Node> alive;
};

// Builds both panels, hidden, as children of `parent`: `mc_timeout` with its top at
// `timeout_top` and `mc_retry` with its top at `retry_top`, centred across the stage.
WatchdogPanels build_watchdog_panels(const AssetSource& assets, Node& parent, double timeout_top,
                                     double retry_top);

}  // namespace kestrum
