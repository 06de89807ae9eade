// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: profile reading, the "@" expansion, the numbered
// synthesizer keys, the console's look (TABCORES, colours, font), and the
// number readers on every value. Every length must come out in bounds.
#include "fuzz_support.h"

#include "console/settings.h"
#include "console/window.h"
#include "diphone/diphone.h"
#include "speech/speech.h"
#include "speech/startup.h"

// Each input becomes the KORAVI.INI in the folder that TECLORA_CONFIG_DIR names, set once before
// the first input. Its lines go straight to the number parsers, then the same file is read through
// the profile, synthesizer and console readers. These leave their results in shared State structs,
// which are checked against their limits after each read.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TECLORA_CONFIG_DIR", (fuzz::Scratch() + "/windows").c_str(), 1);
  speech_startup::State.StartupDirectory = fuzz::Scratch() + "/start";
  plat::headless::Reset();
  fuzz::ThrowOnExit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::Bytes(data, size);
  fuzz::Write("windows/KORAVI.INI", text);
  // Every value as a number, whole or leading.
  size_t start = 0;
  // The <= lets an empty last line through: "A=1\n" has size 4, so start reaches 4 and an empty
  // value is parsed too. An empty input also gets one pass.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // The + 1 belongs to the second branch only: "A=1=2" gives "1=2", while a line without '=' is
    // parsed whole.
    const std::string value = line.substr(line.find('=') == std::string::npos ? 0 : line.find('=') + 1);
    int v = 0;
    WholeNumber(value, v);
    LeadingNumber(value);
    ParseSettingNumber(value, v);
    start = end + 1;
  }
  for (const char* key : {"PGMKORAVI", "PROG.HTM", "X"}) ReadSetting("KORAVI", key);
  ReadSetting("", "PGMKORAVI");
  ReadSetting("TRADUTOR", "SAPI");
  const int level = SpeechLevel(0);
  fuzz::Require(level >= 1 && level <= 5, "speed level 1..5");
  // Each round overwrites the same State fields, so the bounds are checked inside the loop.
  for (int n = 1; n <= 5; ++n) {
    ReadSynthesizerSettings(n);
    fuzz::Require(diphone::State.DiphoneBaseName.size() <= 8, "base name of 8");
    for (int samples : {diphone::State.DiphoneCut, diphone::State.DiphoneMinimum, diphone::State.WordGap})
      fuzz::Require(samples >= 0 && samples <= MaxSettingSamples, "samples in bounds");
    for (int ms : {speech_core::State.PeriodPause, speech_core::State.CommaPause, speech_core::State.ColonPause})
      fuzz::Require(ms >= 0 && ms <= MaxSettingPauseMs, "pause in bounds");
  }
  // An exit requested while reading arrives as Exited and ends this input, not the process.
  try {
    plat::headless::Reset();
    ReadConsoleSettings();
    const TConsoleFont& font = settings::State.ConsoleFontSettings;
    fuzz::Require(font.height >= 0 && font.height <= 128, "font height");
    fuzz::Require(font.width >= 0 && font.width <= 64, "font width");
    ReleaseConsoleFont();
  } catch (const fuzz::Exited&) {
  }
  return 0;
}
