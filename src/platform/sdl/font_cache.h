// SPDX-License-Identifier: GPL-3.0-or-later
// The answers fontconfig gave at the last start, and the font the start made
// of them, kept in the user's cache folder: a start whose font setup has not
// changed sizes its window and starts speaking without waiting for
// fontconfig or FreeType.
#pragma once

#include <string>
#include <vector>

namespace fontcache {

// One question put to fontconfig and its answer.
struct Entry {
  std::string family;
  int weight = 400, widthClass = 0;
  bool mono = false, exact = false;
  bool found = false;  // no face of it: the file is empty
  std::string file;
  int index = 0;
  bool bold = false;
};

// A font asked for (face, height, width, weight as the settings give them)
// and what was made of it: its file and its cell.
struct Face {
  std::string face;
  int height = 0, avgWidth = 0, weight = 0;
  std::string file;
  int cellHeight = 0, cellWidth = 0, ascent = 0;
  int glyphTop = 0, advance = 0;  // where the face's glyphs sit in the cell
};

struct Cache {
  std::vector<Entry> matches;
  std::vector<Face> faces;
};

// A face record of an ask alone, its answer still to find.
Face Ask(const std::string& face, int height, int avgWidth, int weight);

bool SameQuestion(const Entry& a, const Entry& b);
bool SameAsk(const Face& a, const Face& b);

// $XDG_CACHE_HOME/teclora/fonts, or ~/.cache/teclora/fonts; empty when
// neither is known.
std::string Path();

// The file's answers; none when it is missing, unreadable or not of this
// form, or when a file it names is gone: the start then asks fontconfig.
Cache Read(const std::string& path);
std::string Format(const Cache& cache);
// Replaces the file as a whole (a temporary file renamed over it), making
// its folder; false when it cannot be written.
bool Write(const std::string& path, const Cache& cache);

}  // namespace fontcache
