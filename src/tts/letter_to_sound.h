// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's letter-to-sound data: context rules keyed by their first
// match character, word exceptions, and the stress finder.
#pragma once

#include <string>
#include <vector>

struct TEngineRule {
  std::string left;    // at most 5 characters
  std::string match;   // at most 5, never empty
  std::string right;   // at most 5
  std::string output;  // at most 20; phoneme names separated by "&"
};

struct palavra_alias {
  std::string palavra;
  std::string alias;
};

constexpr int FirstRuleKey = 0x20;
constexpr int RuleKeyCount = 224;  // 0x20..0xFF

// Empties the tables, loads the rules and, when that worked, the exceptions.
// True when both files could be opened.
// Forgets the rules and exceptions.
namespace letter_to_sound {
void Reset();
}

bool LoadLetterToSound(const std::string& rulesPath, const std::string& exceptionsPath);
void FreeLetterToSound();
// The rules whose match starts with key, in file order (empty for keys
// below 0x20).
const std::vector<TEngineRule>& RulesFor(char key);
size_t ExceptionCount();
// Replaces an upper-case word by its exception, also when only the word
// without its trailing S and M letters is listed.
void ApplyEngineExceptions(std::string& word);
// Position (from 1) of the stressed letter, 0 for none.
int FindStressPosition(const std::string& word);
