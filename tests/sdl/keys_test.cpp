// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/platform.h"
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

namespace {

using namespace plat;

// Checks how SDL key data becomes virtual keys, modifier sides and control characters, by calling
// the sdlkeys functions directly with hand-made values. No window or event queue is involved. The
// larger tests are tables run by one loop, so a new key is a new row; the modifier side and AltGr
// tests spell out their few cases.
struct KeyCase {
  SDL_Scancode sc;
  SDL_Keycode kc;
  bool numLock;
  bool ctrl;
  // 0 means that the key has no virtual key, as for volume up.
  int vk;
};

// Rows that differ in one input show what decides the result. The Q position with keycode a gives
// VkA, so letters follow the layout, while the 1 position with an ampersand still gives Vk0 + 1.
// Num Lock switches keypad 8 between a digit and VkUp, and Ctrl turns Pause into VkCancel.
TEST(SdlKeys, ScancodesBecomeVirtualKeys) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_A, SDLK_a, false, false, VkA},
      {SDL_SCANCODE_Q, SDLK_a, false, false, VkA},  // AZERTY: the layout's letter
      {SDL_SCANCODE_0, SDLK_0, false, false, Vk0},
      {SDL_SCANCODE_1, SDLK_AMPERSAND, false, false, Vk0 + 1},
      {SDL_SCANCODE_F1, SDLK_F1, false, false, VkF1},
      {SDL_SCANCODE_F12, SDLK_F12, false, false, VkF12},
      {SDL_SCANCODE_PAUSE, SDLK_PAUSE, false, false, VkPause},
      {SDL_SCANCODE_PAUSE, SDLK_PAUSE, false, true, VkCancel},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, true, false, VkNumpad0 + 8},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, false, false, VkUp},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, true, false, VkDecimal},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, false, false, VkDelete},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, true, false, VkReturn},
      {SDL_SCANCODE_RALT, SDLK_MODE, false, false, VkMenu},
      {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, false, false, VkApps},
      // ABNT2 punctuation positions.
      {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, false, false, VkOem1},
      {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, false, false, VkOem4},
      {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, false, false, VkOem7},
      {SDL_SCANCODE_SLASH, SDLK_SLASH, false, false, VkOem2},
      {SDL_SCANCODE_INTERNATIONAL1, SDLK_UNKNOWN, false, false, VkAbnt1},
      {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, false, false, VkOem102},
      {SDL_SCANCODE_KP_COMMA, SDLK_KP_COMMA, false, false, VkAbnt2},
      {SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, false, false, 0},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(sdlkeys::VirtualKey(c.sc, c.kc, c.numLock, c.ctrl), c.vk)
        << SDL_GetScancodeName(c.sc) << " numLock " << c.numLock << " ctrl " << c.ctrl;
}

// A key that is not a modifier has no side and gives 0.
TEST(SdlKeys, ModifiersRecordTheirSide) {
  EXPECT_EQ(sdlkeys::SideKey(SDL_SCANCODE_LSHIFT), VkLShift);
  EXPECT_EQ(sdlkeys::SideKey(SDL_SCANCODE_RCTRL), VkRControl);
  EXPECT_EQ(sdlkeys::SideKey(SDL_SCANCODE_MODE), VkRMenu);
  EXPECT_EQ(sdlkeys::SideKey(SDL_SCANCODE_A), 0);
}

// The result is -1 when the key down yields no character. Ctrl with a letter gives its place in
// the alphabet, 1 for A and 26 for Z, and the signs go on from 28 to 31. VkOem5 gives 28 with a
// backslash but 29 with a right bracket, so the keycode decides there, not the virtual key. Alt
// suppresses even Return.
TEST(SdlKeys, ControlCharactersComeFromTheKeyDown) {
  // alt: Alt held (with Ctrl it is AltGr, which types through text input).
  struct { int vk; SDL_Keycode kc; bool ctrl, alt; int ch; } cases[] = {
      {VkReturn, SDLK_RETURN, false, false, 13}, {VkReturn, SDLK_RETURN, true, false, 13},
      {VkEscape, SDLK_ESCAPE, false, false, 27}, {VkTab, SDLK_TAB, false, false, 9},
      {VkBack, SDLK_BACKSPACE, true, false, 8},  {VkA, SDLK_a, true, false, 1},
      {VkZ, SDLK_z, true, false, 26},            {VkA, SDLK_a, false, false, -1},
      {VkReturn, SDLK_RETURN, false, true, -1},  {VkA, SDLK_a, true, true, -1},
      {VkF1, SDLK_F1, true, false, -1},
      // The signs' control codes, by the character the layout gives the key:
      // US positions, then ABNT2's (\ left of Z, ] right of the tilde key).
      {VkOem5, SDLK_BACKSLASH, true, false, 28},     {VkOem102, SDLK_BACKSLASH, true, false, 28},
      {VkOem6, SDLK_RIGHTBRACKET, true, false, 29},  {VkOem5, SDLK_RIGHTBRACKET, true, false, 29},
      {Vk0 + 6, SDLK_6, true, false, 30},            {VkOemMinus, SDLK_MINUS, true, false, 31},
      {VkOem102, SDLK_BACKSLASH, false, false, -1},  {VkOem102, SDLK_BACKSLASH, true, true, -1},
      {VkOem6, SDLK_LEFTBRACKET, true, false, -1},   {Vk0 + 5, SDLK_5, true, false, -1},
  };
  // The message carries the key and both flags because every row fails at the same source line.
  for (const auto& c : cases)
    EXPECT_EQ(sdlkeys::ControlChar(c.vk, c.kc, c.ctrl, c.alt), c.ch)
        << c.vk << " " << SDL_GetKeyName(c.kc) << " ctrl " << c.ctrl << " alt " << c.alt;
}

// Both keysyms have the right Alt scancode and no modifier bits, so only the keycode can tell them
// apart.
TEST(SdlKeys, TheModeKeyIsAltGrWithoutAnXKeymap) {
  SDL_Keysym mode{SDL_SCANCODE_RALT, SDLK_MODE, 0, 0};
  SDL_Keysym ralt{SDL_SCANCODE_RALT, SDLK_RALT, 0, 0};
  EXPECT_TRUE(sdlkeys::IsAltGr(mode));
  EXPECT_FALSE(sdlkeys::IsAltGr(ralt));
}

}  // namespace
