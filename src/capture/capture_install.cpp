/*
 * Creates the capture component and wraps the explorer's creation so that the camera page is
 * attached to each new explorer's overview.
 */
#include "capture/capture_install.h"

#include "capture/pic_up_v2.h"
#include "explorer/explorer.h"
#include "shell/app_shell.h"

namespace kestrum {

std::unique_ptr<NativeCamera> make_native_camera(AppShell& shell) {
  return std::make_unique<PicUpV2>(shell);
}

ScreenContentFactory explorer_factory_with_camera(ExplorerPages pages) {
  return [pages = std::move(pages)](AppShell& shell,
                                    Node& explore_inter) -> std::unique_ptr<ScreenContent> {
    auto explorer = std::make_unique<Explorer>(shell, explore_inter, pages);
    // With no camera registered, or one of another type, the explorer is returned without a camera
    // page.
    if (auto* camera = dynamic_cast<PicUpV2*>(shell.native_camera())) {
      camera->attach(explorer->overview());
    }
    return explorer;
  };
}

}  // namespace kestrum
