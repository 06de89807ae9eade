// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in diphone voice.
#pragma once

#include "wave/sample_sink.h"

#include <string>

// Settings of the voice, filled by speech start-up before DiphoneOpen.
extern std::string DiphoneBaseName;  // at most 8 characters
extern int DiphoneCut;
extern int DiphoneMinimum;
extern int WordGap;
// Set by DiphoneOpen: the diphone directory as the settings give it, ending
// with its separator.
extern std::string DiphoneDir;
// Set by DiphoneOpen: the letters directory, ending with its separator.
extern std::string SynthLettersDir;

// Set by a DiphoneOpen that fails: which file or folder, and why (Portuguese,
// Windows-1252).
extern std::string DiphoneOpenProblem;
// When the database's files are there but spoiled: what is wrong, naming the
// file (Windows-1252); the open then fails with 1. Empty otherwise.
extern std::string DiphoneDamage;

int DiphoneOpen();  // 0 success, 1 directories or database files missing, 2 rules missing
// The same with the two directories given instead of read from the settings.
int DiphoneOpenFrom(const std::string& lettersDir, const std::string& diphoneDir);
void DiphoneClose();
// Each buffer of samples goes to the sink (DiphoneSampleSink, when set,
// takes them instead).
void DiphoneSpeak(const std::string& phonetic, const TSampleSink& sink = WavePlaybackSink);
