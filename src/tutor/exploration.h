// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard exploration: the user presses keys freely until Esc and hears
// each one named; lock changes and held keys that give no character are
// announced too. Also the suite's extended key reader.
#pragma once

#include <cstdint>

void KeyboardExploration();

// A key as a pair: the character code, or 0 and the extended code of a
// special key; the extended code is a blank (32) for a character. F8 and
// Ctrl+F8 say the time and the date and are not returned; 223 is dropped.
// After Alt+Q, Alt+W or Alt+E (extended 16, 17, 18) the next code is taken
// as the character code.
void ReadExtendedKey(uint8_t& keyCode, uint8_t& extendedCode);

// The lock bits of the moment.
constexpr int NumLockBit = 0x20;
constexpr int CapsLockBit = 0x40;
int LockState();
// Says which locks changed since the remembered state and remembers the new one.
void AnnounceLockChanges(int& remembered);
// Announces each key of the held-key table that is down, once released.
// True when it announced at least one.
bool AnnounceHeldKeys();
