// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of texts to record: UTF-8, one "name<TAB>text" a line. Blank
// lines and lines starting with '#' are skipped; "@pitch<TAB>n" and
// "@speed<TAB>n" set the voice for the rows that follow in the same file.
#pragma once

#include <string>
#include <vector>

namespace waves {

constexpr int DefaultPitch = 50;
constexpr int DefaultSpeed = 165;

struct TWaveRow {
  std::string name;  // file name without ".wav"
  std::string text;  // what the voice says, UTF-8
  int pitch = DefaultPitch;
  int speed = DefaultSpeed;
  std::string where;  // "file:line", for messages
};

struct TTableResult {
  std::vector<TWaveRow> rows;
  std::vector<std::string> errors;  // "file:line: what is wrong"
};

// A name is 1 to 64 characters of letters, digits and "_#-", so it can
// never leave the output directory.
bool ValidWaveName(const std::string& name);

// Parses the text of one table; where names it in messages. Bad lines are
// reported and skipped, the good ones are kept.
void ParseWaveTable(const std::string& content, const std::string& where, TTableResult& into);

// Reads and parses a table file; a file that cannot be read is one error.
void ReadWaveTable(const std::string& path, TTableResult& into);

}  // namespace waves
