// SPDX-License-Identifier: GPL-3.0-or-later
// The key queue of one-byte codes and the message pump.
#pragma once

#include <cstdint>

// Key codes as the queue gives them. A character key gives its
// Windows-1252 code; a special key gives KeyExtended, then a second code.
// Character codes:
constexpr uint8_t KeyExtended = 0;
constexpr uint8_t KeyCtrlC = 3;
constexpr uint8_t KeyCtrlD = 4;
constexpr uint8_t KeyBackspace = 8;
constexpr uint8_t KeyTab = 9;
constexpr uint8_t KeyCtrlEnter = 10;
constexpr uint8_t KeyCtrlK = 11;
constexpr uint8_t KeyCtrlL = 12;
constexpr uint8_t KeyEnter = 13;
constexpr uint8_t KeyCtrlS = 19;
constexpr uint8_t KeyCtrlU = 21;
constexpr uint8_t KeyCtrlV = 22;
constexpr uint8_t KeyCtrlY = 25;
constexpr uint8_t KeyEsc = 27;
constexpr uint8_t KeyCtrlBackslash = 28;
constexpr uint8_t KeySpace = 32;
constexpr uint8_t KeyCtrlBackspace = 127;
// Two codes the suite's programs treat apart: the field is read whole, and
// a code that is ignored.
constexpr uint8_t KeyReadAll = 222;
constexpr uint8_t KeyIgnored = 223;
// Second codes (after KeyExtended). F1..F12 run from 59, Ctrl+F1..Ctrl+F12
// from 94.
constexpr uint8_t KeyAltQ = 16, KeyAltW = 17, KeyAltE = 18;
constexpr uint8_t KeyF1 = 59, KeyF2 = 60, KeyF3 = 61, KeyF4 = 62, KeyF5 = 63, KeyF6 = 64;
constexpr uint8_t KeyF7 = 65, KeyF8 = 66, KeyF9 = 67;
constexpr uint8_t KeyF10 = 68, KeyF11 = 69, KeyF12 = 70;
constexpr uint8_t KeyHome = 71, KeyUp = 72, KeyPgUp = 73, KeyLeft = 75, KeyRight = 77;
constexpr uint8_t KeyEnd = 79, KeyDown = 80, KeyPgDn = 81, KeyInsert = 82, KeyDelete = 83;
constexpr uint8_t KeyCtrlF1 = 94, KeyCtrlF4 = 97, KeyCtrlF5 = 98, KeyCtrlF8 = 101, KeyCtrlF9 = 102;
constexpr uint8_t KeyCtrlF12 = 105;
// The code the field editor ends with on F1 with Alt held (the PC's Alt+F1).
constexpr uint8_t KeyAltF1 = 104;
constexpr uint8_t KeyCtrlUp = 113, KeyCtrlDown = 114, KeyCtrlLeft = 115, KeyCtrlRight = 116;
constexpr uint8_t KeyCtrlEnd = 117, KeyCtrlPgDn = 118, KeyCtrlHome = 119;
// Alt+1 .. Alt+9, then Alt+0.
constexpr uint8_t KeyAlt1 = 120, KeyAlt0 = 129;
constexpr uint8_t KeyCtrlPgUp = 132;
constexpr uint8_t KeyShiftInsert = 254, KeyCtrlInsert = 255;

namespace keyboard {
constexpr int KeyBufferSize = 64;
struct TState {
  uint8_t KeyBuffer[KeyBufferSize] = {};
  int KeyCount = 0;
  // While on: Ctrl+Break ends the program, system keys go to default
  // handling.
  bool SystemKeysToWindows = true;
  // The exit code CloseConsole ends with (0 unless someone sets another).
  int ExitCode = 0;
};
extern TState State;
// Program start: an empty queue, system keys to the system, exit code 0.
void Reset();
}  // namespace keyboard

void PumpMessages();
bool KeyAvailable();
uint8_t ReadKeyCode();
// The standard input stream's line reader; returns the count stored,
// including the CR LF at the end.
int ReadInputLine(char* buffer, int capacity);
[[noreturn]] void CloseConsole();
[[noreturn]] void Terminate();
int QueuedKeyCount();
// Queues one code when there is room for it (the chord keyboard's way in).
bool QueueKeyCode(uint8_t code);

// The window's message table hands these over (virtual key, character code).
void KeyDownMessage(uint8_t vk);
void CharMessage(uint8_t ch);
// True when the key-up was consumed (by the chord keyboard).
bool KeyUpMessage(uint8_t vk);
void SetFocusMessage();
void KillFocusMessage();
void DestroyMessage();
