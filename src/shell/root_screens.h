#pragma once
#include <memory>
#include <string>

#include "shell/watchdog_panels.h"

namespace kestrum {

class AssetSource;
class Node;

// The root's own screen contents, each built in its starting state.

// Screen 1: `logo`, the brand on the backdrop.
std::unique_ptr<Node> build_logo(const AssetSource& assets);

// Screen 4: `splash`, the welcome after a login; `username` as stored ("none": no name shown).
std::unique_ptr<Node> build_splash(const AssetSource& assets, const std::string& username);

// Screen 5: `update_inter` with `update_button`.
std::unique_ptr<Node> build_update(const AssetSource& assets, const std::string& app_version);

// Screen 6: the brand as screen 1 left it, with the watchdog's two panels, both hidden.
struct ConnectionCheckScreen {
  std::unique_ptr<Node> root;
  WatchdogPanels panels;
};
ConnectionCheckScreen build_connection_check(const AssetSource& assets);

}  // namespace kestrum
