// SPDX-License-Identifier: GPL-3.0-or-later
// The diphone database: an index and its data file, opened and spoken from.
// Input: two bytes giving the index length n, n bytes of index, the rest is
// the data file.
#include "fuzz_support.h"

#include "diphone/diphone.h"
#include "diphone/diphone_trace.h"
#include "diphone/translator.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string letters = fuzz::Scratch() + "/letras", difones = fuzz::Scratch() + "/difones";
  fuzz::Write("letras/.keep", "");
  fuzz::Write("difones/regras.rgr", "(A)=a|\n(E)=e|\n(K)=k|\n(S)=s|\n(Z)=z|\n");
  fuzz::Write("difones/portug.exc", "kkkk=kkkk\n");
  fuzz::Write("windows/KORAVI.INI", "[TRADUTOR]\ndirLetras=" + letters + "\nDIRDIFONES=" + difones + "\n");
  setenv("TECLORA_CONFIG_DIR", (fuzz::Scratch() + "/windows").c_str(), 1);
  plat::headless::Reset();
  fuzz::ThrowOnExit();
  diphone::State.DiphoneSampleSink = [](const uint8_t*, size_t) {};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t n = std::min<size_t>(size - 2, data[0] | (data[1] << 8));
  const std::string all = fuzz::Bytes(data + 2, size - 2);
  fuzz::Write("difones/F.IND", all.substr(0, n));
  fuzz::Write("difones/F.DIF", all.substr(n));
  diphone::State.DiphoneBaseName = "F";
  diphone::State.DiphoneCut = 400;
  diphone::State.DiphoneMinimum = 300;
  diphone::State.WordGap = 100;
  if (DiphoneOpen() == 0) {
    for (const char* text : {"[kA/za]", "[ka~w][se^]", "[ /_b][_,]", "[kasa/zEza/kaza/kasa/sasa/zaza/kaka]"})
      DiphoneSpeak(text);
  }
  DiphoneClose();
  return 0;
}
