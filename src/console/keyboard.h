// The key queue of one-byte codes and the message pump.
#pragma once

#include <cstdint>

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
