// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop key codes to the virtual keys and characters the console reads.
#pragma once

#include <SDL2/SDL_events.h>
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
// 13, Esc 27, Tab 9, Backspace 8, Ctrl+letter 1..26, and the signs' control
// codes: Ctrl+\ 28, Ctrl+] 29, Ctrl+6 (^) 30, Ctrl+- (_) 31, found by the
// character the layout gives the key (kc), wherever the key lies. -1 for
// none. Alt held without Ctrl gives no characters at all; with Ctrl it is
// AltGr, whose characters come through text input.
int ControlChar(int vk, SDL_Keycode kc, bool ctrl, bool alt);

// Called with every window-system event SDL passes on (SDL_SYSWMEVENT): it
// notes whether the latest key event's key is the layout's AltGr.
void NoteSystemEvent(const SDL_SysWMmsg* msg);

// Forgets the key events seen (a new start of the backend).
void Reset();

// Whether the key of this event is AltGr: SDL's own mode key, or on X the
// key the keymap binds to ISO_Level3_Shift or Mode_switch (the right Alt of
// the ABNT2 layout), which SDL reports as a plain right Alt.
bool IsAltGr(const SDL_Keysym& key);

}  // namespace sdlkeys
