/*
 * Feeds made-up SDL key events to press_desktop_key and checks what the stage does with them, with
 * no window open. One form carries the whole test, and each step starts from the focus and text
 * the step before left, so the order of the presses matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/desktop/desktop_keys.h"
#include "platform/display/display.h"

namespace kestrum {
namespace {

// Zeroes the other fields, so only the key and its modifiers can matter.
SDL_Keysym key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Keysym k{};
  k.sym = sym;
  k.mod = mod;
  return k;
}

// The window's keys reach the stage without a window: a form of two fields and a button.
TEST(DesktopKeys, TabShiftTabReturnAndTheOthersReachTheStage) {
  Stage stage;
  auto* form = stage.emplace_child<Form>("form");
  auto* name = form->emplace_child<TextInput>("name");
  auto* code = form->emplace_child<TextInput>("code");
  code->set_y(60);
  auto* send = form->emplace_child<Button>("send", "Send", 200, 44);
  send->set_y(120);
  int sent = 0;
  send->on_tap().add({&sent, nullptr}, [&](const PointerEvent&) { ++sent; });
  // This order is the one Tab follows.
  form->set_fields({name, code});
  form->set_main_button(send);
  int escapes = 0;
  stage.escape_pressed.add({&escapes, nullptr}, [&] { ++escapes; });

  EXPECT_TRUE(press_desktop_key(stage, key(SDLK_TAB)));
  EXPECT_EQ(stage.focus(), name);
  // Going back from the first field wraps round to the last, so with two fields another step back
  // returns to name. Left and right Shift are each tried once.
  EXPECT_TRUE(press_desktop_key(stage, key(SDLK_TAB, KMOD_LSHIFT)));
  EXPECT_EQ(stage.focus(), code);
  EXPECT_TRUE(press_desktop_key(stage, key(SDLK_TAB, KMOD_RSHIFT)));
  EXPECT_EQ(stage.focus(), name);
  // Typed text comes in by this separate call, into the focused name field; Backspace then takes
  // one letter off.
  stage.key_text("AB");
  EXPECT_TRUE(press_desktop_key(stage, key(SDLK_BACKSPACE)));
  EXPECT_EQ(name->text(), "A");
  EXPECT_TRUE(press_desktop_key(stage, key(SDLK_RETURN)));
  EXPECT_TRUE(press_desktop_key(stage, key(SDLK_KP_ENTER)));
  // One tap each from Return and the keypad's Enter, though the focus is in a field and not on the
  // button.
  EXPECT_EQ(sent, 2);
  EXPECT_TRUE(press_desktop_key(stage, key(SDLK_ESCAPE)));
  EXPECT_EQ(escapes, 1);
  // A plain letter is reported as not handled, as letters arrive as text and not as key presses.
  EXPECT_FALSE(press_desktop_key(stage, key(SDLK_a)));
}

}  // namespace
}  // namespace kestrum
