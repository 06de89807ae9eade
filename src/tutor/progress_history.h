// SPDX-License-Identifier: GPL-3.0-or-later
// The history of the phases typed, one SQLite file per user:
// $XDG_DATA_HOME/teclora/progresso.sqlite (~/.local/share/teclora/ by
// default; %APPDATA%\teclora\ on Windows). Each operation opens the file,
// does its work and closes it again.
#pragma once

#include "tutor/progress.h"

#include <string>
#include <vector>

// The history's file; empty when there is no home to keep it in.
std::string HistoryPath();
// False in a build without SQLite.
bool HistoryAvailable();

// What an operation on the history came to. Messages are Windows-1252
// sentences for the user (a damaged file set aside, a file that cannot be
// written); ok is false when the operation could not be done at all.
struct THistoryResult {
  bool ok = false;
  std::vector<std::string> messages;
};

// Appends one phase run in one transaction. A file that cannot be opened or
// is damaged is renamed aside and a new one made.
THistoryResult HistoryAppend(const TPhaseRun& run);
// Every run, oldest first, with its key tallies. A missing file is an empty
// history; a damaged one is reported and left as it is.
THistoryResult HistoryRead(std::vector<TPhaseRun>& runs);
// The key tallies of the newest lastRuns runs, added up.
THistoryResult HistoryRecentTallies(int lastRuns, TKeyTallies& tallies);
