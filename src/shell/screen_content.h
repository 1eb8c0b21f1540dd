#pragma once
#include <functional>
#include <memory>

#include "shell/screen.h"

namespace kestrum {

class AppShell;
class Node;

// What lives while the root shows one screen. It is built on entry, under the screen's
// root node, and dropped when the root moves on (the content first, then its nodes).
class ScreenContent {
 public:
  virtual ~ScreenContent() = default;
  // A push marked for the explorer arrived while this content was shown.
  virtual void on_marked_push() {}
};

// Builds a screen's content under `root` (`login_bg` for screen 2, `explore_inter` for 3).
// Registered by the program that hosts the root, so the root needs no knowledge of the
// login screen or the explorer.
using ScreenContentFactory =
    std::function<std::unique_ptr<ScreenContent>(AppShell& shell, Node& root)>;

}  // namespace kestrum
