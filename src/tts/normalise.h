// SPDX-License-Identifier: GPL-3.0-or-later
// Text normalisation: numbers, abbreviations, consonant-only words and
// symbols become Portuguese words before the text is transcribed.
#pragma once

#include <cstdint>
#include <string>

enum class TGender { Masculine, Feminine };

// Fills the abbreviation table from an ABBREVIATION=EXPANSION file.
// False when the file cannot be opened (the table is then empty).
// Forgets the abbreviations.
namespace normalise {
void Reset();
}

bool LoadAbbreviations(const std::string& path);
// Expansion of the first entry equal to the word in upper case, or "".
std::string FindAbbreviation(const std::string& word);
std::string NormaliseText(const std::string& text);
std::string CharacterName(unsigned char code);
std::string CardinalToWords(uint64_t value);
std::string OrdinalToWords(uint64_t value, TGender gender);
