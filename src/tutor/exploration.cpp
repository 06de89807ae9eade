// The keyboard exploration. Alt combinations, F10 and Ctrl+Break reach it
// as keys while it runs; Esc ends it. Each key pressed silences what is
// sounding and is answered: a character by its recorded name, an extended
// key by a click, so the user always hears that the key arrived.
#include "tutor/exploration.h"

#include "console/keyboard.h"
#include "speech/speech.h"

void KeyboardExploration() {
  SystemKeysToWindows = false;
  for (;;) {
    uint8_t code = ReadKeyCode();
    StopSpeech();
    if (code == 27) break;
    if (code == 0) {
      ReadKeyCode();  // the extended key's second code
      PlayClick();
    } else {
      SpeakChar(code);
    }
  }
  SystemKeysToWindows = true;
}
