// SPDX-License-Identifier: GPL-3.0-or-later
// The console window: creation, painting, scrolling and its message table.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

// The console window handle (plat::NoWindow until created). Others post
// wake-up messages to it; the sound device notifies it.
extern plat::WindowHandle ConsoleWindow;
extern bool Created;
extern bool Focused;   // the window has the keyboard focus
extern bool Reading;   // a ReadKeyCode call is waiting
extern bool Painting;  // a paint message is being handled
// Character cell metrics of the console font, in pixels.
extern int CellWidth, CellHeight, TextOffsetX, CaretOffsetY;
// The outer window size as computed at creation (the magnifier's area).
extern int ConsoleWindowWidth, ConsoleWindowHeight;
// The program file's path, at most 79 characters.
extern std::string ConsoleTitle;
extern uint8_t ColorTable[16];

using WaveDoneProc = void (*)(plat::WindowHandle, uintptr_t wParam, intptr_t lParam);
// The handler slot for the sound device's block-done message (957).
void InstallWaveDoneHandler(WaveDoneProc handler);

void EnsureConsoleWindow();
void DrawRun(int firstColumn, int endColumn, int row);  // 0-based, end exclusive
void RepaintWindow();
void DisplayScroll();
plat::Rgb ScreenColour(int index);
