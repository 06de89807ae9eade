// Writing and speaking texts. Until the voices are in, a text is written
// and nothing sounds.
#include "speech/speech.h"

#include "console/keyboard.h"
#include "console/screen.h"

void SpeakText(const std::string&) {}

void SpeakWrite(const std::string& text) { ConsoleWrite(text); }

void SpeakWriteLn(const std::string& text) {
  SpeakWrite(text);
  ConsoleWriteLn("");
}

bool SpeechBusy() { return false; }

void StopSpeech() {}

void DiscardKeys() {
  while (KeyAvailable()) ReadKeyCode();
}
