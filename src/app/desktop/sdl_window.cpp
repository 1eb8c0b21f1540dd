/*
 * Wraps an SDL window and its renderer, and shows finished pictures through one streaming texture.
 * present() keeps that texture between calls and uploads only changed rectangles, so the caller
 * must pass the full current picture whenever the size changes.
 */
#include "app/desktop/sdl_window.h"

namespace kestrum {

std::unique_ptr<SdlWindow> SdlWindow::open(const std::string& title, int width, int height,
                                           std::string& error) {
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    error = SDL_GetError();
    return nullptr;
  }
  // No vsync: we present only when something changed, and the loop keeps the frame pace.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    // The message is read before the window is destroyed, as later SDL calls may replace it.
    error = SDL_GetError();
    SDL_DestroyWindow(window);
    return nullptr;
  }
  // The constructor is private, so make_unique cannot be used here.
  return std::unique_ptr<SdlWindow>(new SdlWindow(window, renderer));
}

SdlWindow::~SdlWindow() {
  // Destroyed in reverse order of creation: the texture belongs to the renderer, and the renderer
  // to the window.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

PixelSize SdlWindow::pixel_size() const {
  PixelSize size;
  // If the renderer cannot tell its output size, the size in points stands in for it.
  if (SDL_GetRendererOutputSize(renderer_, &size.width, &size.height) != 0)
    SDL_GetWindowSize(window_, &size.width, &size.height);
  return size;
}

PixelSize SdlWindow::point_size() const {
  PixelSize size;
  SDL_GetWindowSize(window_, &size.width, &size.height);
  return size;
}

void SdlWindow::present(const uint8_t* argb32, int width, int height, int stride,
                        const std::vector<SDL_Rect>& changed) {
  if (width <= 0 || height <= 0) return;
  if (texture_ == nullptr || texture_size_ != PixelSize{width, height}) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    texture_size_ = {width, height};
    // The texture stays null after a failure, so the next call tries again despite the stored
    // size.
    if (texture_ == nullptr) return;
    // A new texture has undefined contents, so the changed list is not enough here.
    SDL_UpdateTexture(texture_, nullptr, argb32, stride);
  } else {
    // The texture keeps what it had: a tween frame uploads only the few pixels it changed.
    const SDL_Rect whole{0, 0, width, height};
    for (const SDL_Rect& asked : changed) {
      SDL_Rect r;
      // Clipping keeps the source pointer inside the picture: a rectangle at x -5 and 20 wide
      // becomes x 0 and 15 wide.
      if (SDL_IntersectRect(&asked, &whole, &r) == SDL_FALSE) continue;
      // The offset is whole rows plus 4 bytes per pixel: x 10, y 2 with a stride of 1920 starts at
      // byte 3880.
      SDL_UpdateTexture(texture_, &r, argb32 + static_cast<ptrdiff_t>(r.y) * stride + r.x * 4,
                        stride);
    }
  }
  // The back buffer is not kept after a present, so the whole texture is copied each time, however
  // little was uploaded.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

}  // namespace kestrum
