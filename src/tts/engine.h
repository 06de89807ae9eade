// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's outer layer: its settings and data files, opening the
// synthesis library, speaking a text through wave playback or into a wave
// file, and the adapter the synthesizer dispatch drives.
#pragma once

#include "platform/platform.h"

#include <cstdio>
#include <string>

// Section LIRAFONTTS of the settings, read once at program start.
struct TLirafonSettings {
  std::string database = "br4";  // MBROLA_DB
  std::string dir;               // DIR, ends with "\"
  std::string base = "portug";   // BASE
  // dir + base + ".nrl", ".exc", ".abr", ".pro", ".dfn"
  std::string rules, exceptions, abbreviations, prosody, diphones;
};
// Also takes the library's name from MBROLA_LIB (empty: "mbrola.dll").
void LoadLirafonSettings();

// The path's last part (after its last "\") is the value name, the rest the
// key. Only a text value is taken; otherwise false and result unchanged.
bool ReadRegistryString(plat::RegistryRoot root, const std::string& path, std::string& result);

constexpr int EngineRate = 16000;
constexpr int EngineReadSamples = 16000;     // asked of the library at a time
constexpr uint32_t EnginePlayCapacity = 32000;
constexpr uint32_t EnginePlayPiece = 16000;  // held bytes are played before reaching this
constexpr uint32_t EngineMinimumPiece = 256;
// The library's gain: speech as loud as the built-in voice's
// (tools/tts-agree/prosody.py compares the two).
constexpr float EngineVolume = 1.25f;

// 1 on success, 0 on failure. Empty arguments take "br4", "portug.nrl",
// "portug.exc", "portug.dfn", "portug.pro", "portug.abr".
int EngineOpen(const std::string& database, const std::string& rules,
               const std::string& exceptions, const std::string& diphones,
               const std::string& prosody, const std::string& abbreviations);
// Before EngineOpen; empty plays on the sound device.
void EngineSetOutputFile(const std::string& file);
void EngineSetFactors(double pitch, double duration);
// False when the library reported an error or the output file could not
// be written.
bool EngineSpeak(const std::string& text);
bool EngineBusy();
void EngineStop();
void EngineClose();
bool EngineFileMode();

// The adapter for the synthesizer dispatch (system voice type 3).
int LirafonStart(int voice, int speed, int pitch, const std::string& outputFile);
void LirafonSpeak(const std::string& text);
bool LirafonBusy();
void LirafonStop();
void LirafonEnd();
// Why the engine could not start or stopped speaking (EngineErrorText),
// empty while it works; an engine with a problem is never busy.
std::string LirafonProblem();

namespace engine {

struct TState {
  TLirafonSettings LirafonSettings;
  double PitchFactor = 1.0;
  double DurationFactor = 1.0;
  // Why the last EngineOpen failed (at most 255 characters).
  std::string EngineErrorText;
  // The wave file the engine speaks into, when one was asked for: the file
  // is written beside it under a new name and renamed over it when done.
  std::string OutputFileName;
  bool FileMode = false;
  std::FILE* OutputFile = nullptr;
  bool OutputFailed = false;
  std::string OutputTemp;
  uint32_t PlayBytes = 0;  // samples held for the next wave
};
extern TState State;
// Forgets an output file without finishing it (EngineClose finishes it).
void Reset();

}  // namespace engine
