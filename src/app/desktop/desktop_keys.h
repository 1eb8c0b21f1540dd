#pragma once
#include <SDL.h>

namespace kestrum {

class Stage;

// Hands one pressed key of the desktop keyboard to the stage: Backspace, Return (either
// one), Escape, and Tab or Shift+Tab between a form's fields. Typed text comes separately,
// as SDL text input. Returns whether the key meant anything.
bool press_desktop_key(Stage& stage, const SDL_Keysym& key);

}  // namespace kestrum
