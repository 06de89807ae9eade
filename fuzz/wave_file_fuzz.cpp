// SPDX-License-Identifier: GPL-3.0-or-later
// A wave file on disk: played from the file, spoken as a recorded letter of
// the diphone voice, joined as a recorded number word.
#include "fuzz_support.h"

#include "console/settings.h"
#include "diphone/diphone.h"
#include "diphone/diphone_trace.h"
#include "speech/numbers.h"
#include "speech/speech.h"
#include "wave/wave.h"

namespace {
// The same bytes are played along three routes: as a file, through the diphone voice and as a
// number word. Setup writes and opens a tiny voice once; each input then replaces just the two
// recordings in the folder whose path is kept here.
std::string Letters;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Letters = fuzz::Scratch() + "/letras";
  const std::string difones = fuzz::Scratch() + "/difones";
  fuzz::Write("letras/.keep", "");
  // The explicit length keeps all 15 bytes; built from the bare literal, the string would end at
  // the first NUL.
  fuzz::Write("difones/F.IND", std::string("\x01#\0\0\0\0\0\0\0\x01\0\0\0\0\0", 15));
  fuzz::Write("difones/F.DIF", "\x80");
  fuzz::Write("difones/regras.rgr", "(A)=a|\n(B)=b|\n");
  fuzz::Write("difones/portug.exc", "kkkk=kkkk\n");
  fuzz::Write("windows/KORAVI.INI", "[TRADUTOR]\ndirLetras=" + Letters + "\nDIRDIFONES=" + difones + "\n");
  setenv("TECLORA_CONFIG_DIR", (fuzz::Scratch() + "/windows").c_str(), 1);
  plat::headless::Reset();
  fuzz::ThrowOnExit();
  ConsoleStartup();
  diphone::State.DiphoneBaseName = "F";
  if (DiphoneOpen() != 0) fuzz::Require(false, "the harness voice opens");
  diphone::State.DiphoneSampleSink = [](const uint8_t*, size_t) {};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz::Bytes(data, size);
  // 98 is the character code of 'b', the letter in the "[ /_b]" spoken below.
  const std::string path = fuzz::Write("letras/_98.wav", bytes);
  fuzz::Write("letras/_um.wav", bytes);
  plat::headless::Reset();
  // An Exited thrown during the previous input skips the StopWave at the end of the try block, so
  // playback is stopped here as well.
  StopWave();
  try {
    PlayWaveFile(path);
    DiphoneSpeak("[ /_b]");
    diphone::State.SynthLettersDir = Letters + "/";
    PlayNumberWords("um", false);
    StopWave();
  } catch (const fuzz::Exited&) {
  }
  return 0;
}
