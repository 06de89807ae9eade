// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the engine's data files: whole text files, line by line.
#pragma once

#include <string>
#include <vector>

// The lines of a file without their line ends (LF or CR LF), as Windows-1252
// (a file saved as UTF-8 is converted). The path may be written the Windows
// way. False when it is not a readable regular file, is too large, or holds
// bytes no text holds.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);

// The loaders' own verdict on a file that was read: what is wrong with it.
void SetTextFileProblem(const std::string& path, const std::string& what);

namespace text_file {

struct TState {
  // Why the last engine data file could not be used, naming it as this
  // machine does (Windows-1252). Set by ReadTextLines and by the loaders.
  std::string TextFileProblem;
};
extern TState State;
void Reset();

}  // namespace text_file
