// SPDX-License-Identifier: GPL-3.0-or-later
// The learner's progress, kept only when [TECLORA] PROGRESSO is on: the
// score of each phase while it is typed, the spoken summary at its end and
// its row in the history. Off, every operation here does nothing at all (it
// does not even read the clock), so the course runs exactly as without it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// How often one expected character was typed in a try, and how often wrongly.
struct TKeyTally {
  int expected = 0;
  int errors = 0;
};
// Expected character (Windows-1252 code) -> its tally.
using TKeyTallies = std::map<uint8_t, TKeyTally>;

// One phase as it was typed.
struct TPhaseRun {
  std::string started;  // local time, "AAAA-MM-DD HH:MM:SS"
  int phase = 0;        // 1 to 5, DrillPhaseNumber for the drill
  std::string lesson;   // the lesson file's name (Windows-1252), empty for the drill
  int items = 0;        // items typed to the end
  int firstTry = 0;     // of them, right at the first try
  int wrong = 0;        // answers that differed from their item
  int keys = 0;         // characters typed in all the tries
  int64_t ms = 0;       // from the first item said to the last one typed
  int64_t typingMs = 0; // time spent in the answer field over all the tries
  TKeyTallies tallies;
};

constexpr int DrillPhaseNumber = 6;

// Whether the settings turn the option on (read by ProgressStart).
bool ProgressOn();
// Reads the setting; everything is reset.
void ProgressStart();
namespace progress {
// Forgets the phase being scored and the setting (tests).
void Reset();
}  // namespace progress
// Turns the option on or off without the settings (tests).
void ProgressSetOn(bool on);

// The phase's first item is about to be said.
void ProgressPhaseStart(int phase, const std::string& lesson);
// The answer field is about to be read for item.
void ProgressTryStart();
// The answer the field gave for item.
void ProgressTryEnd(const std::string& item, const std::string& answer);
// The phase's last item has been typed: its lines to say, and the run kept
// for ProgressRecordPhase.
std::vector<std::string> ProgressSummaryLines();
// Writes the finished phase into the history; lines to say when the history
// could not be used as it was (damaged, unwritable). Empty when all went well.
std::vector<std::string> ProgressRecordPhase();
// The drill's items from the history's most-missed keys; empty when the
// history holds none. Lines to say about the history go to notes.
std::vector<std::string> ProgressDrillItems(std::vector<std::string>& notes);

// The pure parts, for the table tests.
// A try is an answer typed for an item. An empty answer to an item that is
// not empty asks to hear the item again and is not a try.
bool IsTry(const std::string& item, const std::string& answer);
// Adds one try of item to tallies: each expected character counts once, and
// is wrong when the closest alignment of the answer to the item replaces or
// drops it, or puts an extra character before it (after the last character:
// counted against the last).
void ScoreTry(const std::string& item, const std::string& answer, TKeyTallies& tallies);
// Up to count keys with errors, the most often wrong first (ties: the
// character code).
std::vector<uint8_t> MostMissedKeys(const TKeyTallies& tallies, size_t count);
// Keys typed per minute of typing time (0 when there was none).
int KeysPerMinute(int keys, int64_t typingMs);
// A key as it is said in a sentence: "k", "A maiúscula", "espaço", "vírgula".
std::string SpokenKeyName(uint8_t key);
// The summary of a finished run, one short line each (Windows-1252).
std::vector<std::string> SummaryLines(const TPhaseRun& run);
