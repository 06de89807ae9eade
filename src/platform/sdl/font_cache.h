// SPDX-License-Identifier: GPL-3.0-or-later
// The answers fontconfig gave at the last start, kept in the user's cache
// folder: a start whose font setup has not changed draws its first letters
// without waiting for fontconfig to read its configuration.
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

bool SameQuestion(const Entry& a, const Entry& b);
bool SameAnswer(const Entry& a, const Entry& b);

// $XDG_CACHE_HOME/teclora/fonts, or ~/.cache/teclora/fonts; empty when
// neither is known.
std::string Path();

// The file's entries; empty when it is missing, unreadable or not of this
// form, or when a file it names is gone: the start then asks fontconfig.
std::vector<Entry> Read(const std::string& path);
// False when a question cannot be kept (a tab or line break in its family).
bool Storable(const Entry& e);
std::string Format(const std::vector<Entry>& entries);
// Replaces the file as a whole (a temporary file renamed over it), making
// its folder; false when it cannot be written.
bool Write(const std::string& path, const std::vector<Entry>& entries);

}  // namespace fontcache
