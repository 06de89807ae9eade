// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's diphone list, then a text spoken with it. Input: the file,
// NUL, text.
#include "engine_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::LoadShippedEngineData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> part = fuzz::Parts(data, size, 2);
  LoadDiphoneList(fuzz::Write("t.dfn", part[0]));
  TextToPhonemeLines(part[1], 1.0, 1.0);
  TextToPhonemeLines("carro, casa e rio.", 1.0, 1.0);
  return 0;
}
