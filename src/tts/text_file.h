// Reading the engine's data files: whole text files, line by line.
#pragma once

#include <string>
#include <vector>

// The lines of a file without their line ends (LF or CR LF). The path may be
// written the Windows way. False when the file cannot be opened.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);
