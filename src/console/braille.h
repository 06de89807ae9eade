// SPDX-License-Identifier: GPL-3.0-or-later
// The six-key Braille chord keyboard: F D S J K L are dots 1 to 6, the space
// bar a seventh key; a chord's character is queued when its last key is up.
#pragma once

#include <cstdint>

namespace braille {
struct TState {
  // 0 off; 1 six-dot entry; 2 six-dot entry with number and capital signs.
  int BrailleMode = 0;
  uint8_t Chord = 0;     // dot bits pressed since the last finished chord
  uint8_t HeldKeys = 0;  // dot bits still down
  bool CapitalNext = false, CapsLock = false, NumberMode = false;
  // Letter keys and the space bar whose key-down the chord keyboard saw
  // (bit i: letter A + i; bit 26: the space bar).
  uint32_t SeenDown = 0;
};
extern TState State;
// Program start: no chord under way, no sign pending, mode 0.
void Reset();
}  // namespace braille

// The character of each cell, indexed by its dot bits (dot 1 = bit 1 ...
// dot 6 = bit 32).
extern const uint8_t BrailleCells[64];

// Switches the mode (above 2 gives 1) and confirms it with tones: 100 Hz
// when switched off, 800 Hz then 1600 Hz for mode 1, 800 Hz then 400 Hz
// for mode 2.
void SetBrailleMode(int mode);
// A key-down while a mode is on and Ctrl is up; true when it is a chord key
// (a dot key or the space bar), which it then consumes.
bool ChordKeyDown(uint8_t vk);
// A key-up while a mode is on; true when it is consumed, false to pass it on
// to default handling.
bool ChordKeyUp(uint8_t vk);
