// The keyboard exploration. Alt combinations, F10 and Ctrl+Break reach it
// as keys while it runs; Esc ends it.
#include "tutor/exploration.h"

#include "console/keyboard.h"

void KeyboardExploration() {
  SystemKeysToWindows = false;
  while (ReadKeyCode() != 27) {
  }
  SystemKeysToWindows = true;
}
