// SPDX-License-Identifier: GPL-3.0-or-later
// The key queue of one-byte codes and the message pump.
#pragma once

#include <cstdint>

// The exit code CloseConsole ends with (0 unless someone sets another).
extern int ExitCode;

// While on: Ctrl+Break ends the program, system keys go to default handling.
extern bool SystemKeysToWindows;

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
// Program start: an empty queue, no focus, no read waiting.
void ResetKeyboard();

// The window's message table hands these over (virtual key, character code).
void KeyDownMessage(uint8_t vk);
void CharMessage(uint8_t ch);
// True when the key-up was consumed (by the chord keyboard).
bool KeyUpMessage(uint8_t vk);
void SetFocusMessage();
void KillFocusMessage();
void DestroyMessage();
