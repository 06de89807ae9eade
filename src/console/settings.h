// SPDX-License-Identifier: GPL-3.0-or-later
// The console's settings (sections VIDEO and BRAILLE of KORAVI.INI), start-up
// and exit procedure, and the magnifier on the right mouse button.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

struct TConsoleFont {
  std::string face;
  int width = 0, height = 0, weight = 0;
};

namespace settings {
struct TState {
  bool ScrollByCopy = false;
  // The Braille mode the settings ask for (BRAILLE MODO).
  int BrailleModeSetting = 0;
  int MagnifierZoom = 2;
  bool StartMaximized = false;
  bool ColorsFixed = false;
  // The colour each attribute index is shown in.
  uint8_t ColorTable[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  TConsoleFont ConsoleFontSettings;
  // 0 when none could be made (the fixed-pitch font is drawn with then).
  plat::FontHandle ConsoleFont = 0;
  // Set before ending on a run-time error: the window is then left as it is.
  bool RunTimeError = false;
  bool MagnifierActive = false;
};
extern TState State;
// The start-up values; the console font is released first.
void Reset();
}  // namespace settings

void ReadConsoleSettings();
// Lets the window's font be found while the program does other work; the
// window is made with it later (ReadConsoleSettings).
void PrepareConsoleFont();
void ReleaseConsoleFont();
// A settings number: leading digits count, the rest is ignored. True when
// the text was a number and nothing else.
bool ParseSettingNumber(const std::string& text, int& number);
// Program start: state reset, window title prepared, exit procedure
// installed. Called once by main.
void ConsoleStartup();

// The window's mouse messages (lParam: x low 16 bits, y high 16 bits).
void MagnifierButtonDown(intptr_t lParam);
void MagnifierMouseMove(intptr_t lParam);
void MagnifierButtonUp();
