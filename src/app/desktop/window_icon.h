#pragma once
#include <SDL.h>

#include <filesystem>

namespace kestrum {

// Gives the window the app's icon, drawn from its SVG at the size window managers show
// best. False (and the window keeps the system's default) when the file cannot be drawn.
bool set_window_icon(SDL_Window* window, const std::filesystem::path& svg);

}  // namespace kestrum
