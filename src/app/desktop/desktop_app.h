#pragma once
#include <SDL.h>
#include <cairo.h>

#include <atomic>
#include <functional>
#include <memory>

#include "app/desktop/sdl_window.h"
#include "platform/c_handles.h"
#include "platform/display/renderer.h"
#include "platform/display/scale_mode.h"
#include "platform/loop.h"

namespace kestrum {

class Stage;
class TextInput;

// What the window shows and runs: the app's, or a test program's own stage.
struct DesktopScene {
  Loop& loop;
  Stage& stage;
  std::function<ScaleMode()> scale_mode;
  // Told the window pixels per stage pixel whenever that changes, so pictures are read at
  // the size they are drawn.
  std::function<void(double)> render_scale_changed = nullptr;
};

// The desktop window's event loop: SDL events and the app's loop in one thread. It sleeps
// in SDL_WaitEventTimeout until the next timer or frame is due or an event arrives (posted
// work wakes it through an SDL user event), and draws only what changed.
class DesktopApp {
 public:
  DesktopApp(DesktopScene scene, SdlWindow& window);
  ~DesktopApp();
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // Runs until the window is closed or the program is asked to end; the exit status.
  int run();

 private:
  void handle(const SDL_Event& event);
  void handle_window_event(const SDL_WindowEvent& event);
  void pointer(Uint32 type, Point window_pixels);
  void finger(Uint32 type, const SDL_TouchFingerEvent& event);
  void wheel(const SDL_MouseWheelEvent& event);
  // Mouse coordinates are window points; the stage mapping works in drawable pixels.
  Point points_to_pixels(double x, double y) const;
  void focus_changed(TextInput* input);
  void draw();
  void wait_for_work();

  DesktopScene scene_;
  SdlWindow& window_;
  Renderer renderer_;
  CairoSurface frame_;
  StageMapping mapping_;
  bool running_ = true;
  bool first_frame_shown_ = false;
  bool present_again_ = false;
  Uint32 wake_event_ = 0;
  std::shared_ptr<std::atomic<bool>> wake_pending_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace kestrum
