// SPDX-License-Identifier: GPL-3.0-or-later
// Watching the diphone voice work: every unit it looks up, what became of
// it, and where its samples go. Used by the database generator (which plans
// an inventory without a database), by teclora-say and by tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TUnitOutcome { Found, FellBack, Noise, Lost };

// One unit looked up: its name as asked for, the outcome, for FellBack the
// names it was spoken as (blank separated), and its nesting depth (0 for a
// unit the syllable builder asked for).
struct TUnitReport {
  std::string name;
  TUnitOutcome outcome = TUnitOutcome::Found;
  std::string into;
  int depth = 0;
  // Where the unit's samples lie in the utterance (from the first sample
  // DiphoneSpeak wrote): for Found the unit itself, otherwise an empty span.
  size_t from = 0, to = 0;
};

// diphone::State.DiphoneUnitReport: each unit report, in order. Empty:
// nobody listens.

// diphone::State.DiphoneLookup replaces the database while set: answers
// whether a unit exists (diphone names upper-cased, letter units as "_98");
// nothing is read and no samples are made, so DiphoneSpeak works without
// DiphoneOpen.

// diphone::State.DiphoneSampleSink receives each flushed buffer's samples
// instead of wave playback.

// A unit name ("$" and segments, maybe ending in CIRC or TIL) cut into its
// syllables, each without the "$". Used when a unit and its written
// fall-backs are missing.
std::vector<std::string> DiphoneSyllables(const std::string& name);

const char* UnitOutcomeName(TUnitOutcome o);
