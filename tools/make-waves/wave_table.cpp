// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave_table.h"

#include "platform/text_bytes.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace waves {

namespace {

// Reads a table of names and texts line by line into rows, noting an error for a bad line and
// carrying on, so one mistake does not hide the next. Pitch and speed settings last until changed
// or the table ends, and each row takes a copy of the values in force. Several tables may append
// to one result, since nothing here clears it.
bool ParseLevel(const std::string& s, int lo, int hi, int& out) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must fill the whole string, so "50x" fails, as does an empty string or an overflow.
  // out changes only on success.
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Strict UTF-8 check: the voice is told its input is UTF-8.
bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
               : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    // A lead byte that promises more bytes than are left fails here, before the loop would read
    // past the end.
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

using plat::Trim;

}  // namespace

bool ValidWaveName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '#' && c != '-') return false;
  return true;
}

void ParseWaveTable(const std::string& content, const std::string& where, TTableResult& into) {
  std::istringstream in(content);
  std::string line;
  int number = 0;
  int pitch = DefaultPitch, speed = DefaultSpeed;
  while (std::getline(in, line)) {
    ++number;
    std::string at = where + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A byte order mark would otherwise become part of the first name and fail the name check.
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (Trim(line).empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      into.errors.push_back(at + ": no tab between name and text");
      continue;
    }
    std::string name = line.substr(0, tab);
    std::string text = Trim(line.substr(tab + 1));
    // A line that starts with a tab gives an empty name; name[0] is then the null character, and
    // the name check below reports it.
    if (name[0] == '@') {
      int* target = name == "@pitch" ? &pitch : name == "@speed" ? &speed : nullptr;
      int lo = name == "@pitch" ? 0 : 80, hi = name == "@pitch" ? 99 : 450;
      if (!target)
        into.errors.push_back(at + ": unknown setting " + name);
      else if (!ParseLevel(text, lo, hi, *target))
        into.errors.push_back(at + ": " + name + " wants a whole number from " + std::to_string(lo) + " to " +
                              std::to_string(hi));
      continue;
    }
    if (!ValidWaveName(name)) {
      into.errors.push_back(at + ": bad wave name \"" + name + "\"");
      continue;
    }
    if (text.empty()) {
      into.errors.push_back(at + ": " + name + " has no text");
      continue;
    }
    if (!ValidUtf8(text)) {
      into.errors.push_back(at + ": " + name + " text is not UTF-8");
      continue;
    }
    into.rows.push_back({name, text, pitch, speed, at});
  }
}

void ReadWaveTable(const std::string& path, TTableResult& into) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    into.errors.push_back(path + ": cannot be read");
    return;
  }
  std::ostringstream content;
  // An empty file sets failbit on content, but str() still returns an empty string: no rows, no
  // errors.
  content << f.rdbuf();
  ParseWaveTable(content.str(), path, into);
}

}  // namespace waves
