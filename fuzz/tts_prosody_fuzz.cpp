// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's prosody file, then a text spoken with it. Input: the file,
// NUL, text.
#include "engine_support.h"

#include "tts/prosody.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::LoadShippedEngineData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> part = fuzz::Parts(data, size, 2);
  LoadProsody(fuzz::Write("t.pro", part[0]));
  TextToPhonemeLines(part[1], 1.0, 1.0);
  TextToPhonemeLines("Voc\xEA j\xE1 reconheceu o teclado? Sim! Fim.", 2.0, 0.5);
  return 0;
}
