// SPDX-License-Identifier: GPL-3.0-or-later
// The drill of the difficult keys: items made of the keys the learner
// misses most, in short groups that can be said, as the lessons have them.
#pragma once

#include "tutor/progress.h"

#include <string>
#include <vector>

constexpr int DrillItemCount = 20;
// Well inside the answer field (78 columns at the start of a line).
constexpr size_t DrillItemLimit = 16;
// How many of the most-missed keys a drill is made of.
constexpr size_t DrillKeyCount = 6;

// The drill for these tallies: count items made only of the most-missed
// keys, each one group of three to six characters; when the blank is among
// them, two or three groups of two to four joined by single blanks. Vowels
// and consonants alternate in a group when the keys hold both, and each key
// comes up as often as it was missed. The same tallies always give the same
// items; none when no key that can be typed in the field was missed (a
// control code cannot be).
std::vector<std::string> DrillItems(const TKeyTallies& tallies, int count = DrillItemCount);
