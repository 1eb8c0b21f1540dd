#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/geometry.h"

namespace kestrum {

// The desktop window: SDL2 for the window and events, a streaming texture to show what
// Cairo drew. Cairo's ARGB32 is SDL's ARGB8888 on every little- and big-endian host, as
// both name one native-endian 32-bit word.
class SdlWindow {
 public:
  // Nothing when SDL cannot open a window; `error` then says why.
  static std::unique_ptr<SdlWindow> open(const std::string& title, int width, int height,
                                         std::string& error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // The drawable size in pixels (larger than the window's points on high-density screens).
  PixelSize pixel_size() const;
  // The window size in points, the unit of mouse coordinates.
  PixelSize point_size() const;
  // Shows one picture of pixel_size(); `stride` is bytes per row. Only the `changed`
  // rectangles are uploaded, unless the texture is new (then all of it is).
  void present(const uint8_t* argb32, int width, int height, int stride,
               const std::vector<SDL_Rect>& changed);

  SDL_Window* sdl_window() const { return window_; }

 private:
  SdlWindow(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  PixelSize texture_size_;
};

}  // namespace kestrum
