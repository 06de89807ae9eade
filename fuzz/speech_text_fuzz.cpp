// SPDX-License-Identifier: GPL-3.0-or-later
// Any text (a lesson line, a typed answer) through the shipped translator
// rules and the built diphone database.
#include "fuzz_support.h"

#include "diphone/diphone.h"
#include "diphone/diphone_trace.h"
#include "diphone/translator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string som = fuzz::BuildDir() + "/drive_c/kvsys/som";
  fuzz::Write("windows/KORAVI.INI",
              "[TRADUTOR]\ndirLetras=" + som + "/letras\nDIRDIFONES=" + som + "/difones\n");
  setenv("TECLORA_CONFIG_DIR", (fuzz::Scratch() + "/windows").c_str(), 1);
  plat::headless::Reset();
  fuzz::ThrowOnExit();
  diphone::State.DiphoneSampleSink = [](const uint8_t*, size_t) {};
  diphone::State.DiphoneBaseName = "KVVOZ";
  diphone::State.DiphoneCut = 800;
  diphone::State.DiphoneMinimum = 1400;
  diphone::State.WordGap = 400;
  fuzz::Require(DiphoneOpen() == 0, "the built voice opens (build the data first)");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::Bytes(data, size);
  DiphoneSpeak(TranslateText(text));
  DiphoneSpeak(text);  // phonetic text as it comes
  return 0;
}
