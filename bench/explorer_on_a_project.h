#pragma once
// The explorer of a signed-in crew member on a day's list that holds one project, on the
// test device: what the benchmarks of the project page and the camera page start from.
#include <utility>

#include "explorer/explorer.h"
#include "shell/app_shell.h"
#include "shell/native_camera.h"
#include "test_platform.h"

namespace kestrum::bench {

struct ExplorerOnAProject {
  testing::TestPlatform device;
  AppShell shell{device.platform, device.stage};

  // `explorer` builds the explorer's contents; `camera`, when given, the capture component.
  ExplorerOnAProject(protocol::ListingRecord project, ScreenContentFactory explorer,
                     NativeCameraFactory camera = nullptr) {
    if (camera) shell.set_native_camera_factory(std::move(camera));
    shell.set_content_factory(Screen::kExplorer, std::move(explorer));
    shell.writedata("ANNA", "username");
    shell.writedata("1", "role");
    shell.writedata("7", "idnum");
    shell.show_screen(Screen::kExplorer);
    device.answer("master_list.php", "<records/>");
    device.advance(600);
    overview().listing().emplace_back().record = std::move(project);
    overview().currentpage = 3;
    overview().current_inner = 0;
  }
  Explorer& explorer() { return *static_cast<Explorer*>(shell.screen_content()); }
  Overview& overview() { return explorer().overview(); }
};

}  // namespace kestrum::bench
