// SPDX-License-Identifier: GPL-3.0-or-later
// The text side of the engine as one call: a text becomes the phoneme lines
// handed to the synthesizer.
#pragma once

#include <string>
#include <vector>

enum class TEngineDataResult { Ok, RulesFailed, AbbreviationsFailed, ProsodyFailed };

// Loads the five data files dir + base + ".nrl", ".exc", ".abr", ".pro",
// ".dfn" in the engine's order; stops at the first failure.
TEngineDataResult LoadEngineData(const std::string& dir, const std::string& base);
// Normalise, tokenize, choose intonation, transcribe and build the lines.
// A text of blanks only gives no lines.
std::vector<std::string> TextToPhonemeLines(const std::string& text, double pitchFactor,
                                            double durationFactor);
