// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/sdl_keys.h"

#include "platform/platform.h"

#include <SDL2/SDL_syswm.h>
#if defined(TECLORA_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/keysym.h>
// Both conditions count, as the X11 member of SDL's system message exists only in an SDL built
// with X11. Without this define NoteSystemEvent does nothing and IsAltGr knows only SDLK_MODE.
#define TECLORA_X11_KEYS 1
#endif

namespace sdlkeys {

namespace {

using namespace plat;

// Turns SDL key events into virtual keys, left/right modifier keys and control characters. The
// lookups are stateless: VirtualKey searches the constant tables, and ControlChar combines a
// virtual key with the layout's keycode. The only shared state is one flag, written by
// NoteSystemEvent, read by IsAltGr and cleared by Reset. An X key event must therefore be noted
// before IsAltGr is asked about the SDL event that belongs to it.
struct ScanVk {
  SDL_Scancode sc;
  int vk;
};

// Keys whose meaning does not depend on the layout. The punctuation rows
// are the positions of the Brazilian ABNT2 keyboard.
constexpr ScanVk kFixed[] = {
    {SDL_SCANCODE_RETURN, VkReturn}, {SDL_SCANCODE_KP_ENTER, VkReturn},
    {SDL_SCANCODE_ESCAPE, VkEscape}, {SDL_SCANCODE_BACKSPACE, VkBack},
    {SDL_SCANCODE_TAB, VkTab}, {SDL_SCANCODE_SPACE, VkSpace},
    {SDL_SCANCODE_UP, VkUp}, {SDL_SCANCODE_DOWN, VkDown},
    {SDL_SCANCODE_LEFT, VkLeft}, {SDL_SCANCODE_RIGHT, VkRight},
    {SDL_SCANCODE_HOME, VkHome}, {SDL_SCANCODE_END, VkEnd},
    {SDL_SCANCODE_PAGEUP, VkPrior}, {SDL_SCANCODE_PAGEDOWN, VkNext},
    {SDL_SCANCODE_INSERT, VkInsert}, {SDL_SCANCODE_DELETE, VkDelete},
    {SDL_SCANCODE_LSHIFT, VkShift}, {SDL_SCANCODE_RSHIFT, VkShift},
    {SDL_SCANCODE_LCTRL, VkControl}, {SDL_SCANCODE_RCTRL, VkControl},
    {SDL_SCANCODE_LALT, VkMenu}, {SDL_SCANCODE_RALT, VkMenu}, {SDL_SCANCODE_MODE, VkMenu},
    {SDL_SCANCODE_LGUI, VkLWin}, {SDL_SCANCODE_RGUI, VkRWin},
    {SDL_SCANCODE_APPLICATION, VkApps}, {SDL_SCANCODE_MENU, VkApps},
    {SDL_SCANCODE_SCROLLLOCK, VkScroll}, {SDL_SCANCODE_PRINTSCREEN, VkSnapshot},
    {SDL_SCANCODE_CAPSLOCK, VkCapital}, {SDL_SCANCODE_NUMLOCKCLEAR, VkNumLock},
    {SDL_SCANCODE_KP_DIVIDE, VkDivide}, {SDL_SCANCODE_KP_MULTIPLY, VkMultiply},
    {SDL_SCANCODE_KP_MINUS, VkSubtract}, {SDL_SCANCODE_KP_PLUS, VkAdd},
    {SDL_SCANCODE_KP_COMMA, VkAbnt2},
    {SDL_SCANCODE_GRAVE, VkOem3},          // ' "
    {SDL_SCANCODE_MINUS, VkOemMinus},      // - _
    {SDL_SCANCODE_EQUALS, VkOemPlus},      // = +
    {SDL_SCANCODE_LEFTBRACKET, VkOem4},    // dead acute, grave
    {SDL_SCANCODE_RIGHTBRACKET, VkOem6},   // [ {
    {SDL_SCANCODE_SEMICOLON, VkOem1},      // c cedilla
    {SDL_SCANCODE_APOSTROPHE, VkOem7},     // dead tilde, circumflex
    {SDL_SCANCODE_BACKSLASH, VkOem5},      // ] }
    {SDL_SCANCODE_NONUSHASH, VkOem5},
    {SDL_SCANCODE_NONUSBACKSLASH, VkOem102},  // \ |
    {SDL_SCANCODE_COMMA, VkOemComma}, {SDL_SCANCODE_PERIOD, VkOemPeriod},
    {SDL_SCANCODE_SLASH, VkOem2},          // ; :
    {SDL_SCANCODE_INTERNATIONAL1, VkAbnt1},  // / ?
};

// Numpad keys: the digit meaning with Num Lock on, the cursor one without.
struct PadKey {
  SDL_Scancode sc;
  int withNumLock;
  int without;
};
// What numpad 5 gives with Num Lock off.
constexpr int VkClear = 0x0C;
constexpr PadKey kPad[] = {
    {SDL_SCANCODE_KP_0, VkNumpad0 + 0, VkInsert}, {SDL_SCANCODE_KP_1, VkNumpad0 + 1, VkEnd},
    {SDL_SCANCODE_KP_2, VkNumpad0 + 2, VkDown},   {SDL_SCANCODE_KP_3, VkNumpad0 + 3, VkNext},
    {SDL_SCANCODE_KP_4, VkNumpad0 + 4, VkLeft},   {SDL_SCANCODE_KP_5, VkNumpad0 + 5, VkClear},
    {SDL_SCANCODE_KP_6, VkNumpad0 + 6, VkRight},  {SDL_SCANCODE_KP_7, VkNumpad0 + 7, VkHome},
    {SDL_SCANCODE_KP_8, VkNumpad0 + 8, VkUp},     {SDL_SCANCODE_KP_9, VkNumpad0 + 9, VkPrior},
    {SDL_SCANCODE_KP_PERIOD, VkDecimal, VkDelete},
};

// The module's state, one record.
struct TKeysState {
  // The latest X key event was of a key bound to a third-level shift.
  bool levelThreeKey = false;
};
TKeysState S;

}  // namespace

// Assigning a fresh record also resets fields added to it later.
void Reset() { S = TKeysState(); }

int VirtualKey(SDL_Scancode sc, SDL_Keycode kc, bool numLock, bool ctrl) {
  // Pause is in neither table because its result depends on ctrl.
  if (sc == SDL_SCANCODE_PAUSE) return ctrl ? VkCancel : VkPause;
  // Letters follow the layout (an AZERTY A is still VK A); everything else
  // is taken by position.
  if (kc >= SDLK_a && kc <= SDLK_z && sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return VkA + static_cast<int>(kc - SDLK_a);
  // Reached when the layout gives a letter position no a..z, as a Cyrillic one does: the Q
  // position then gives VkA + 16.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return VkA + (sc - SDL_SCANCODE_A);
  // SDL numbers the digit row 1 to 9 and then 0, so 0 needs its own test. The 7 key gives Vk0 + 1
  // + 6.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Vk0 + 1 + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return Vk0;
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return VkF1 + (sc - SDL_SCANCODE_F1);
  for (const PadKey& p : kPad)
    if (p.sc == sc) return numLock ? p.withNumLock : p.without;
  for (const ScanVk& f : kFixed)
    if (f.sc == sc) return f.vk;
  return 0;
}

// The Windows keys give 0 here, since VirtualKey already tells left from right for them.
int SideKey(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LSHIFT: return VkLShift;
    case SDL_SCANCODE_RSHIFT: return VkRShift;
    case SDL_SCANCODE_LCTRL: return VkLControl;
    case SDL_SCANCODE_RCTRL: return VkRControl;
    case SDL_SCANCODE_LALT: return VkLMenu;
    case SDL_SCANCODE_RALT: case SDL_SCANCODE_MODE: return VkRMenu;
    default: return 0;
  }
}

// The order of the tests matters: Enter, Esc and Backspace are answered before Ctrl is looked at,
// so Ctrl+Enter is still 13, while Alt+Enter has already left with -1.
int ControlChar(int vk, SDL_Keycode kc, bool ctrl, bool alt) {
  if (alt && !ctrl) return -1;
  switch (vk) {
    case VkReturn: return 13;
    case VkEscape: return 27;
    case VkBack: return 8;
    case VkTab: return ctrl ? -1 : 9;
    default: break;
  }
  // Ctrl with Alt is AltGr: it types the layout's third level instead.
  if (!ctrl || alt) return -1;
  // The low five bits of the letter's code: A is 65 and gives 1, Z is 90 and gives 26.
  if (vk >= VkA && vk <= VkZ) return vk & 31;
  switch (kc) {
    case SDLK_BACKSLASH: return 28;
    case SDLK_RIGHTBRACKET: return 29;
    // Either character may be the one the layout gives the unshifted key.
    case SDLK_6: case SDLK_CARET: return 30;
    case SDLK_MINUS: case SDLK_UNDERSCORE: return 31;
    default: return -1;
  }
}

void NoteSystemEvent(const SDL_SysWMmsg* msg) {
#ifdef TECLORA_X11_KEYS
  // The message holds a union, so its X11 member may be read only once the subsystem is known.
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& e = msg->msg.x11.event;
  if (e.type != KeyPress && e.type != KeyRelease) return;
  // Group 0, level 0 is the key's unshifted meaning, whatever modifiers are held.
  const KeySym sym = XkbKeycodeToKeysym(e.xkey.display, static_cast<KeyCode>(e.xkey.keycode), 0, 0);
  // Overwritten by presses and releases alike, so the next ordinary key clears it.
  S.levelThreeKey = sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch;
#else
  (void)msg;
#endif
}

bool IsAltGr(const SDL_Keysym& key) {
  if (key.sym == SDLK_MODE) return true;
  // The flag alone is not enough: it tells of the latest X key, so this event's own key must also
  // be the right Alt or mode key.
  return S.levelThreeKey && (key.scancode == SDL_SCANCODE_RALT || key.scancode == SDL_SCANCODE_MODE);
}

}  // namespace sdlkeys
