// SPDX-License-Identifier: GPL-3.0-or-later
// Settings lookup (KORAVI.INI with the "@" program-directory marker) and
// speech start-up and shut-down.
#pragma once

#include <string>

namespace speech_startup {

struct TState {
  // The working directory when the program started, without a trailing
  // separator. Recorded once at start; tests may point it elsewhere.
  std::string StartupDirectory;
};
extern TState State;
void Reset();

}  // namespace speech_startup

// Section "" means "KORAVI". Empty when absent. "@" at the start, or before
// a "\", stands for the suite's program directory (KORAVI PGMKORAVI, else
// the start-up directory).
std::string ReadSetting(const std::string& section, const std::string& key);
void SpeechStart(int level, const std::string& wordsDir);
void SpeechEnd();

// Whole numbers as settings write them: leading blanks, a sign, "$" or "0x"
// for hexadecimal. WholeNumber is false unless the whole text is a number;
// LeadingNumber takes what comes before the first invalid character (0 if
// nothing does).
bool WholeNumber(const std::string& text, int& value);
int LeadingNumber(const std::string& text);
// On unless empty or beginning with "N" or "n".
bool YesSetting(const std::string& value);

// The first steps of SpeechStart, on their own: the level to use (1..5)
// and the numbered synthesizer keys of that level handed to their users.
int SpeechLevel(int level);
void ReadSynthesizerSettings(int level);
// The bounds every synthesizer length is kept in: cuts, minimum and word
// gap in samples (one second), the punctuation pauses in milliseconds.
constexpr int MaxSettingSamples = 11025;
constexpr int MaxSettingPauseMs = 3000;
