// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in diphone voice.
#pragma once

#include "diphone/diphone_trace.h"
#include "wave/sample_sink.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

int DiphoneOpen();  // 0 success, 1 directories or database files missing, 2 rules missing
// The same with the two directories given instead of read from the settings.
int DiphoneOpenFrom(const std::string& lettersDir, const std::string& diphoneDir);
void DiphoneClose();
// Each buffer of samples goes to the sink (State.DiphoneSampleSink, when
// set, takes them instead).
void DiphoneSpeak(const std::string& phonetic, const TSampleSink& sink = WavePlaybackSink);

namespace diphone {

// One entry of the database's index.
struct TIndexEntry {
  uint8_t nameLength = 0;
  char name[8] = {};
  uint16_t length = 0;
  uint32_t offset = 0;
};

struct TState {
  // Settings of the voice, filled by speech start-up before DiphoneOpen.
  std::string DiphoneBaseName;  // at most 8 characters
  int DiphoneCut = 0;
  int DiphoneMinimum = 0;
  int WordGap = 0;
  // Set by DiphoneOpen: the diphone directory as the settings give it,
  // ending with its separator.
  std::string DiphoneDir;
  // Set by DiphoneOpen: the letters directory, ending with its separator.
  std::string SynthLettersDir;
  // Set by a DiphoneOpen that fails: which file or folder, and why
  // (Portuguese, Windows-1252).
  std::string DiphoneOpenProblem;
  // When the database's files are there but spoiled: what is wrong, naming
  // the file (Windows-1252); the open then fails with 1. Empty otherwise.
  std::string DiphoneDamage;
  // The watchers of diphone_trace.h.
  std::function<void(const TUnitReport&)> DiphoneUnitReport;
  std::function<bool(const std::string&)> DiphoneLookup;
  std::function<void(const uint8_t* samples, size_t count)> DiphoneSampleSink;

  // The open database: its index in memory, its samples read from the file.
  std::vector<TIndexEntry> Index;
  std::FILE* DataFile = nullptr;
  uint64_t DataFileSize = 0;
  // The utterance being built: a wave image filled up to WritePos.
  TWaveBuffer Output;
  size_t WritePos = 44;
  size_t Flushed = 0;  // samples of this utterance already handed on
  int StressState = 1;
  int ReportDepth = 0;
  const TSampleSink* Sink = &WavePlaybackSink;
  // A fixed seed: the same text gives the same noise on every run.
  std::minstd_rand NoiseSource{20050};
};
extern TState State;
// Closes the data file if it is open and forgets the database.
void Reset();

}  // namespace diphone
