// SPDX-License-Identifier: GPL-3.0-or-later
// One line of the synthesizer's input: a phoneme name, its duration in ms
// and optional pitch points (position in % of the duration, pitch in Hz).
#pragma once

#include <string>
#include <vector>

namespace mbr {

struct TPitchPoint {
  double position = 0;  // percent of the phoneme's duration
  double hz = 0;
};

struct TPhonemeLine {
  std::string name;
  double durationMs = 0;
  std::vector<TPitchPoint> points;
};

enum class TLineKind { Empty, Comment, Phoneme, Flush, Malformed };

constexpr double MaxDurationMs = 10000;
constexpr double MinPitchHz = 20, MaxPitchHz = 1000;
constexpr size_t MaxPitchPoints = 64;

// Blank-separated fields; ";" starts a comment (a whole line or the rest of
// one); a lone "#" asks for a flush. On Malformed, error says why.
TLineKind ParsePhonemeLine(const std::string& line, TPhonemeLine& out, std::string& error);

}  // namespace mbr
