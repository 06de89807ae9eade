// SPDX-License-Identifier: GPL-3.0-or-later
// The history shown outside the course: a table on the terminal
// (teclora --progress) and a page for the teacher (teclora --report).
#pragma once

#include "tutor/progress.h"

#include <string>
#include <vector>

// The runs as a table, one line each, oldest first, under Portuguese
// headings (Windows-1252, lines ended by "\n"); a sentence saying so when
// there are none.
std::string ProgressTable(const std::vector<TPhaseRun>& runs);
// One self-contained HTML page in UTF-8: speed and accuracy over time and
// the keyboard shaded by error rate as inline SVG, with the same figures in
// tables for a screen reader.
std::string ProgressReportPage(const std::vector<TPhaseRun>& runs);

// How a key of the ABNT2 keyboard fared: the characters typed on it
// (a capital also on Shift, an accented letter also on its accent's key).
struct TKeyboardKey {
  std::string label;  // as printed on the key (UTF-8)
  int expected = 0;
  int errors = 0;
};
std::vector<TKeyboardKey> KeyboardTallies(const TKeyTallies& tallies);

// The two commands: exit codes 0, or 1 when the history cannot be read or
// the page cannot be written (said on standard error).
int PrintProgress();
int WriteProgressReport(const std::string& path);
