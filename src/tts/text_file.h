// Reading the engine's data files: whole text files, line by line.
#pragma once

#include <string>
#include <vector>

// The lines of a file without their line ends (LF or CR LF). The path may be
// written the Windows way. False when it is not a readable regular file.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);
