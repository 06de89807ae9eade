// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's abbreviations file, then a text normalised and spoken with
// it. Input: the file, NUL, text.
#include "engine_support.h"

#include "tts/normalise.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::LoadShippedEngineData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> part = fuzz::Parts(data, size, 2);
  LoadAbbreviations(fuzz::Write("t.abr", part[0]));
  NormaliseText(part[1]);
  TextToPhonemeLines(part[1], 1.0, 1.0);
  TextToPhonemeLines("Sr. e Sra. Dr. BCD 1.234,56 3\xAA av.", 1.0, 1.0);
  return 0;
}
