// The console window: creation, painting, scrolling and its message table.
#pragma once

#include "platform/platform.h"

#include <cstdint>

// The console window handle (plat::NoWindow until created). Others post
// wake-up messages to it; the sound device notifies it.
extern plat::WindowHandle ConsoleWindow;
extern bool Created;
extern uint8_t ColorTable[16];

using WaveDoneProc = void (*)(plat::WindowHandle, uintptr_t wParam, intptr_t lParam);
// The handler slot for the sound device's block-done message (957).
void InstallWaveDoneHandler(WaveDoneProc handler);

void EnsureConsoleWindow();
void DrawRun(int firstColumn, int endColumn, int row);  // 0-based, end exclusive
void RepaintWindow();
void DisplayScroll();
plat::Rgb ScreenColour(int index);
