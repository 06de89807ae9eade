// SPDX-License-Identifier: GPL-3.0-or-later
// The console window: creation, painting, scrolling and its message table.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

using WaveDoneProc = void (*)(plat::WindowHandle, uintptr_t wParam, intptr_t lParam);

namespace window {
struct TState {
  // The console window handle (plat::NoWindow until created). Others post
  // wake-up messages to it; the sound device notifies it.
  plat::WindowHandle ConsoleWindow = plat::NoWindow;
  bool Created = false;
  bool Focused = false;   // the window has the keyboard focus
  bool Reading = false;   // a ReadKeyCode call is waiting
  bool Painting = false;  // a paint message is being handled
  // Character cell metrics of the console font, in pixels.
  int CellWidth = 0, CellHeight = 0, TextOffsetX = 0, CaretOffsetY = 0;
  // The outer window size as computed at creation (the magnifier's area).
  int ConsoleWindowWidth = 0, ConsoleWindowHeight = 0;
  // The program file's path, at most 79 characters.
  std::string ConsoleTitle;
  uint8_t ColorTable[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  WaveDoneProc WaveDoneHandler = nullptr;
  plat::Surface PaintSurface = 0;  // while a paint message is handled
};
extern TState State;
// Program start: no window, no focus, the identity colour table.
void Reset();
}  // namespace window

// The handler slot for the sound device's block-done message (957).
void InstallWaveDoneHandler(WaveDoneProc handler);

void EnsureConsoleWindow();
void DrawRun(int firstColumn, int endColumn, int row);  // 0-based, end exclusive
void RepaintWindow();
void DisplayScroll();
plat::Rgb ScreenColour(int index);
