// The console's settings (sections VIDEO and BRAILLE of KORAVI.INI), start-up
// and exit procedure.
#pragma once

#include <string>

extern bool ScrollByCopy;
extern int BrailleMode;
extern int MagnifierZoom;
extern bool StartMaximized;

struct ConsoleFontSettings {
  std::string face;
  int width = 0, height = 0, weight = 0;
};
extern ConsoleFontSettings ConsoleFontSpec;

void ReadConsoleSettings();
// Program start: state reset, exit procedure installed. Called once by main.
void ConsoleStartup();
