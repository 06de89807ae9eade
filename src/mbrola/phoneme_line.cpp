// SPDX-License-Identifier: GPL-3.0-or-later
#include "mbrola/phoneme_line.h"

#include <cmath>
#include <cstdlib>

namespace mbr {
namespace {

// Splits one input line into blank-separated fields and classifies it, checking counts and ranges
// before the synthesizer sees any value. It keeps no state between calls, and the first fault
// found decides the error text.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A plain decimal number: digits with at most one point, nothing else
// (no sign, exponent, "inf" or "nan" slips through strtod).
bool Number(const std::string& field, double& value) {
  if (field.empty() || field.size() > 24) return false;
  int points = 0, digits = 0;
  for (char c : field) {
    if (c == '.') ++points;
    else if (c >= '0' && c <= '9') ++digits;
    else return false;
  }
  // "5." and ".5" pass, a lone "." does not.
  if (points > 1 || digits == 0) return false;
  value = std::strtod(field.c_str(), nullptr);
  return std::isfinite(value);
}

}  // namespace

TLineKind ParsePhonemeLine(const std::string& line, TPhonemeLine& out, std::string& error) {
  out = TPhonemeLine();
  std::string text = line;
  size_t semi = text.find(';');
  bool comment = false;
  if (semi != std::string::npos) {
    // Set when ";" is the first thing on the line, to tell a comment line from an empty one once
    // the text is cut.
    comment = text.find_first_not_of(" \t\r\n\v\f") == semi;
    text.resize(semi);
  }
  std::vector<std::string> fields;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && Blank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !Blank(text[i])) ++i;
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  if (fields.empty()) return comment ? TLineKind::Comment : TLineKind::Empty;
  // Scans the uncut line, so a zero byte inside a trailing comment is refused too.
  for (unsigned char c : line)
    if (c == 0) {
      error = "zero byte in the line";
      return TLineKind::Malformed;
    }
  if (fields.size() == 1 && fields[0] == "#") return TLineKind::Flush;
  // From here on a Malformed result may leave out partly filled, so callers should use it only for
  // Phoneme.
  out.name = fields[0];
  if (out.name.size() > 7) {
    error = "phoneme name too long: " + out.name.substr(0, 16);
    return TLineKind::Malformed;
  }
  if (fields.size() < 2) {
    error = "no duration after " + out.name;
    return TLineKind::Malformed;
  }
  if (!Number(fields[1], out.durationMs) || out.durationMs > MaxDurationMs) {
    error = "bad duration " + fields[1].substr(0, 24) + " for " + out.name;
    return TLineKind::Malformed;
  }
  // Name and duration make two fields and each point adds two, so an odd count lacks a pitch: "a
  // 90 50" has three.
  if (fields.size() % 2 != 0) {
    error = "a position without its pitch after " + out.name;
    return TLineKind::Malformed;
  }
  if ((fields.size() - 2) / 2 > MaxPitchPoints) {
    error = "too many pitch points for " + out.name;
    return TLineKind::Malformed;
  }
  // Starts below zero so that a first position of 0 passes. Equal positions are allowed, falling
  // ones are not.
  double last = -1;
  for (size_t i = 2; i + 1 < fields.size(); i += 2) {
    TPitchPoint p;
    if (!Number(fields[i], p.position) || p.position > 100 || p.position < last) {
      error = "bad pitch position " + fields[i].substr(0, 24) + " for " + out.name;
      return TLineKind::Malformed;
    }
    if (!Number(fields[i + 1], p.hz) || p.hz < MinPitchHz || p.hz > MaxPitchHz) {
      error = "bad pitch " + fields[i + 1].substr(0, 24) + " Hz for " + out.name;
      return TLineKind::Malformed;
    }
    last = p.position;
    out.points.push_back(p);
  }
  return TLineKind::Phoneme;
}

}  // namespace mbr
