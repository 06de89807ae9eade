// SPDX-License-Identifier: GPL-3.0-or-later
// The phonetic translator: text to the bracketed segment string the diphone
// synthesizer speaks, driven by a rule file and a word-exception file.
#pragma once

#include <array>
#include <string>

// Byte classes, ASCII letters only (W and Y count as consonants).
using TCharSet = std::array<bool, 256>;
extern const TCharSet Vowels;
extern const TCharSet Consonants;

// A word and its replacement, both in the internal word form.
struct palavra_alias {
  std::string palavra;
  std::string alias;
};

// One letter-to-sound rule: LEFT(MATCH)RIGHT=OUTPUT.
struct TTranslationRule {
  std::string left;    // at most 5 characters
  std::string match;   // at most 5 characters, never empty
  std::string right;   // at most 5 characters
  std::string output;  // at most 11 characters
  TTranslationRule* next = nullptr;
};

// What the last LoadTranslatorRules made of its file.
struct TRuleLoadReport {
  int rules = 0;         // rules placed in the table
  int skippedLines = 0;  // lines holding no usable rule (comments, blank, bad key)
};

// Frees the rules and forgets the exceptions.
namespace translator {
void Reset();
}

bool LoadTranslatorRules(const std::string& path);
bool LoadWordExceptions(const std::string& path);
void FreeTranslatorRules();
std::string TranslateText(const std::string& text);

TRuleLoadReport LastRuleLoadReport();
// Number of exception entries in use.
int WordExceptionCount();
