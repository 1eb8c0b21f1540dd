/*
 * Maps an SDL key to the matching key call of the stage and passes the Shift state along with Tab.
 * Other keys leave the stage alone and return false.
 */
#include "app/desktop/desktop_keys.h"

#include "platform/display/stage.h"

namespace kestrum {

bool press_desktop_key(Stage& stage, const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_BACKSPACE:
      stage.key_backspace();
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      stage.key_return();
      return true;
    case SDLK_TAB:
      stage.key_tab((key.mod & KMOD_SHIFT) != 0);
      return true;
    case SDLK_ESCAPE:
      stage.key_escape();
      return true;
    default:
      return false;
  }
}

}  // namespace kestrum
