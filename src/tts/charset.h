// SPDX-License-Identifier: GPL-3.0-or-later
// Character classes and case mapping of the engine. Texts are Windows-1252
// bytes; upper- and lower-casing follow the Windows rules for that code page
// (accented letters included).
#pragma once

#include <array>
#include <string>

struct TCharSet {
  std::array<bool, 256> in{};
  bool Has(char c) const { return in[static_cast<unsigned char>(c)]; }
};

// Letters a word may be made of (normalisation, tokens).
extern const TCharSet TtsLetters;
// Punctuation that the later stages use for phrasing: space ! ( ) , . : ; ?
extern const TCharSet TtsKeptPunctuation;
extern const TCharSet TtsConsonants;
// Context classes of the letter-to-sound rules.
extern const TCharSet TtsVowels;
extern const TCharSet TtsBackVowels;
extern const TCharSet TtsFrontVowels;
// Stress finder classes (lower case).
extern const TCharSet TtsPlainVowels;
extern const TCharSet TtsAccentVowels;

char TtsUpperChar(char c);
char TtsLowerChar(char c);
std::string TtsUpper(std::string s);
std::string TtsLower(std::string s);
// Blanks (and tabs, line ends) trimmed from both ends.
std::string TtsTrim(const std::string& s);
inline bool IsTtsDigit(char c) { return c >= '0' && c <= '9'; }
