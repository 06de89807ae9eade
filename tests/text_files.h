// SPDX-License-Identifier: GPL-3.0-or-later
// Reading what a run of the program left behind: its screen, its events,
// the files it was given.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The whole file, byte for byte; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One entry a line, without its CR.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// A line of the program's event log: "<ms> <what>".
struct TimedEvent {
  long ms = 0;
  std::string what;
};

// The event log's lines that carry a time; others are skipped.
inline std::vector<TimedEvent> TimedEvents(const std::string& text) {
  std::vector<TimedEvent> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t sp = line.find(' ');
    if (sp != std::string::npos && sp > 0 && line.find_first_not_of("0123456789") == sp)
      out.push_back({std::stol(line.substr(0, sp)), line.substr(sp + 1)});
  }
  return out;
}
