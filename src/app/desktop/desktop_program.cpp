/*
 * Starts SDL, opens the window, runs the app in it and shuts down in reverse order. The exit
 * status is 1 unless the window opened and the event loop ran.
 */
#include "app/desktop/desktop_program.h"

#include <SDL.h>

#include <cstdio>

#include "app/desktop/desktop_app.h"
#include "app/desktop/sdl_window.h"
#include "app/desktop/window_icon.h"
#include "app/desktop_host.h"

namespace kestrum {

int run_desktop_program(const AppOptions& options) {
  // SDL turns SIGINT and SIGTERM into a quit event, so both end the program cleanly.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "kestrum: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  // The block below ends before SDL_Quit, so the app, host and window are destroyed while SDL
  // still works.
  int status = 1;
  {
    std::string error;
    auto window = SdlWindow::open("Kestrum", options.window_width, options.window_height, error);
    if (window == nullptr) {
      std::fprintf(stderr, "kestrum: cannot open a window: %s\n", error.c_str());
    } else {
      DesktopHost host(options);
      AppCore& core = host.core();
      if (const auto icon = core.assets().find("app/kestrum.svg"))
        set_window_icon(window->sdl_window(), *icon);
      // Built before start() so that the loop's waker is in place first, and declared last so that
      // it detaches before the host and window go.
      DesktopApp app({core.loop(), core.stage(), [&core] { return core.scale_mode(); },
                      [&core](double scale) { core.images().set_render_scale(scale); }},
                     *window);
      host.core().start();
      status = app.run();
    }
  }
  SDL_Quit();
  return status;
}

}  // namespace kestrum
