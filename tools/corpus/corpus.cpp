// SPDX-License-Identifier: GPL-3.0-or-later
#include "corpus.h"

#include "platform/cp1252.h"

#include <fstream>
#include <iterator>
#include <sstream>

// Turns a corpus file into a list of Windows-1252 texts. CorpusTexts loads it through
// ReadWholeFile, then goes by the path's ending: .cpp and .h files are scanned for string
// literals, others are split into lines, with ValidUtf8 deciding which lines get converted. An
// unreadable file yields no texts.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Continuation bytes the lead byte calls for, or -1 if it cannot lead: 0xC3 >> 5 is 6, so one
    // follows.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) return n == 0;
    for (int k = 1; k <= n; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

std::vector<std::string> CorpusTexts(const std::string& path) {
  std::string data = ReadWholeFile(path);
  std::vector<std::string> out;
  bool source = path.size() > 4 && (path.ends_with(".cpp") || path.ends_with(".h"));
  if (!source) {
    std::istringstream in(data);
    std::string line;
    while (std::getline(in, line)) out.push_back(ValidUtf8(line) ? cp1252::FromUtf8(line) : line);
    return out;
  }
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '/' && i + 1 < data.size() && data[i + 1] == '/') {
      while (i < data.size() && data[i] != '\n') ++i;
      continue;
    }
    if (data[i] == '\'' ) {  // a character literal, skip it
      // Lands on the closing quote, which the loop's ++i then passes, so '"' opens no string.
      i += (i + 1 < data.size() && data[i + 1] == '\\') ? 3 : 2;
      continue;
    }
    if (data[i] != '"') continue;
    std::string lit;
    for (++i; i < data.size() && data[i] != '"'; ++i) {
      if (data[i] == '\\' && i + 1 < data.size()) {
        ++i;
        // Taking the escaped character here keeps \" from ending the literal.
        lit += data[i] == 'n' ? ' ' : data[i];
      } else {
        lit += data[i];
      }
    }
    if (lit.find(' ') != std::string::npos || lit.size() > 2) out.push_back(cp1252::FromUtf8(lit));
  }
  return out;
}

