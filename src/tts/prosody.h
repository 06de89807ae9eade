// SPDX-License-Identifier: GPL-3.0-or-later
// Prosody: phoneme durations, word keys, intonation patterns and the pitch
// table from the prosody file; the diphone list of the voice; and the
// stages that make the synthesizer's phoneme lines.
#pragma once

#include <string>
#include <vector>

struct TPhonemeDuration {
  std::string name;  // at most 2 characters
  int duration = 100;
};

// A known word and its class key.
class TChave {
 public:
  std::string word;  // upper case
  std::string key;   // at most 2 characters
};

// An intonation entry: keys of the previous, current and next token (empty
// matches any) and the three-digit pattern.
class TProsodia {
 public:
  std::string previous, current, next;  // at most 3 characters each
  std::string pattern;
};

struct TKeyedToken {
  std::string key;
  std::string text;
};

// Where the loader's messages go; by default the platform's message box.
using TProsodyMessageSink = void (*)(const std::string& text, const std::string& caption);
void SetProsodyMessageSink(TProsodyMessageSink sink);

// Forgets the tables and the message sink.
namespace prosody {
void Reset();
}

bool LoadProsody(const std::string& path);
bool LoadDiphoneList(const std::string& path);
void FreeDiphoneList();
bool HasDiphone(const std::string& first, const std::string& second);

// Table views (for tests and tools).
const std::vector<TPhonemeDuration>& DurationTable();
const std::vector<TChave>& KeyTable();
const std::vector<TProsodia>& IntonationTable();
int BaseHertz();
const int* PitchTable();  // ten values, digits 0..9

// The key of a word, "XX" when the word is not in the table.
std::string WordKey(const std::string& word);
std::vector<TKeyedToken> Tokenize(const std::string& normalisedText);
// "[" key "]" text, the written form of a keyed token.
std::string FormatToken(const TKeyedToken& t);
// One line per token: pattern, "|", token text.
std::vector<std::string> ChooseIntonation(const std::vector<TKeyedToken>& tokens);
// The next key of a text's last token: the end of the text.
constexpr const char* TextEndKey = "%%";
std::vector<std::string> BuildPhonemeLines(const std::vector<std::string>& phonemes,
                                           double pitchFactor, double durationFactor);
