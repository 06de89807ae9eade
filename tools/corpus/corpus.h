// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the program's corpus files, in Windows-1252.
#pragma once

#include <string>
#include <vector>

// The whole file, or empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// String literals of a C++ source (ones of one or two characters without a
// blank are skipped: they are keys and separators, not speech), lines of
// any other file (UTF-8 lines are converted, others taken as they are).
std::vector<std::string> CorpusTexts(const std::string& path);
