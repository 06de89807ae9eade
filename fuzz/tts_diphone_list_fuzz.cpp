// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's diphone list, then a text spoken with it. Input: the file,
// NUL, text.
#include "fuzz_support.h"

#include "tts/prosody.h"
#include "tts/text_to_phonemes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetProsodyMessageSink([](const std::string&, const std::string&) {});
  fuzz::Require(LoadEngineData(fuzz::BuildDir() + "/drive_c/kvsys/lirafontts", "portug") == TEngineDataResult::Ok,
                "the shipped engine data loads (build the data first)");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> part = fuzz::Parts(data, size, 2);
  LoadDiphoneList(fuzz::Write("t.dfn", part[0]));
  TextToPhonemeLines(part[1], 1.0, 1.0);
  TextToPhonemeLines("carro, casa e rio.", 1.0, 1.0);
  return 0;
}
