// SPDX-License-Identifier: GPL-3.0-or-later
// Word transcription: token lines (pattern|text) become the phoneme list
// that the prosody turns into synthesizer lines.
#pragma once

#include <string>
#include <vector>

using TPhonemeList = std::vector<std::string>;

// Stressed phonemes are written with this mark in front.
constexpr char StressMark = '>';
// Only this many characters of a rule output are used.
constexpr size_t UsedOutputLength = 11;

// Forgets the word last transcribed.
namespace transcribe {
void Reset();
}

TPhonemeList TranscribeTokens(const std::vector<std::string>& tokens);
// Appends the phonemes of an upper-case word and the empty line ending it.
void TranscribeWord(const std::string& word, int stressPosition, TPhonemeList& list);
bool IsUnstressedWord(const std::string& upperWord);
// A vowel of the engine's phoneme set, oral or nasal, without stress mark.
bool IsVowelPhoneme(const std::string& phoneme);
void PunctuationPhoneme(char c, TPhonemeList& list);
// A final r2 or s2 before a word starting with an unstressed vowel becomes
// r or z.
void ApplyLiaison(TPhonemeList& list);
