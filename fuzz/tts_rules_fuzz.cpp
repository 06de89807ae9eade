// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's letter-to-sound rules and exceptions, then a text spoken with
// them and the shipped abbreviations and prosody. Input: rules, NUL,
// exceptions, NUL, text.
#include "engine_support.h"

#include "tts/letter_to_sound.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::LoadShippedEngineData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> part = fuzz::Parts(data, size, 3);
  LoadLetterToSound(fuzz::Write("t.nrl", part[0]), fuzz::Write("t.exc", part[1]));
  TextToPhonemeLines(part[2], 1.0, 1.0);
  TextToPhonemeLines("Tecle enter ap\xF3s a digita\xE7\xE3o, Sr. Jo\xE3o: 12,5 km.", 1.0, 0.8);
  return 0;
}
