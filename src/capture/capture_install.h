#pragma once
#include <memory>

#include "explorer/plugged_pages.h"
#include "shell/native_camera.h"
#include "shell/screen_content.h"

namespace kestrum {

class AppShell;
class Node;

// The capture component the host registers with the root.
std::unique_ptr<NativeCamera> make_native_camera(AppShell& shell);
// Screen 3 with the camera page: the explorer with `pages`, then the camera page built into
// its content by the root's capture component.
ScreenContentFactory explorer_factory_with_camera(ExplorerPages pages);

}  // namespace kestrum
