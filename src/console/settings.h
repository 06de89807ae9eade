// SPDX-License-Identifier: GPL-3.0-or-later
// The console's settings (sections VIDEO and BRAILLE of KORAVI.INI), start-up
// and exit procedure, and the magnifier on the right mouse button.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

extern bool ScrollByCopy;
extern int BrailleMode;
// The Braille mode the settings ask for (BRAILLE MODO).
extern int BrailleModeSetting;
extern int MagnifierZoom;
extern bool StartMaximized;

struct TConsoleFont {
  std::string face;
  int width = 0, height = 0, weight = 0;
};
extern TConsoleFont ConsoleFontSettings;
// 0 when none could be made (the fixed-pitch font is drawn with then).
extern plat::FontHandle ConsoleFont;
// Set before ending on a run-time error: the window is then left as it is.
extern bool RunTimeError;

void ReadConsoleSettings();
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
