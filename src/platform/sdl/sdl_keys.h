// Desktop key codes to the virtual keys and characters the console reads.
#pragma once

#include <SDL2/SDL_keyboard.h>

namespace sdlkeys {

// The virtual key of a key event, 0 for keys we do not report. numLock
// chooses between the digit and the cursor meaning of the numpad keys;
// ctrl turns Pause into Break.
int VirtualKey(SDL_Scancode sc, SDL_Keycode kc, bool numLock, bool ctrl);

// The left/right virtual key recorded in the key state table for a
// modifier (VkLShift...), or 0 when vk's key is not a modifier. The message
// itself carries the generic key (VkShift, VkControl, VkMenu).
int SideKey(SDL_Scancode sc);

// The character a key-down produces that text input never delivers: Enter
// 13, Esc 27, Tab 9, Backspace 8, Ctrl+letter 1..26. -1 for none. alt means
// Alt held without Ctrl (such presses give no characters at all).
int ControlChar(int vk, bool ctrl, bool alt);

}  // namespace sdlkeys
