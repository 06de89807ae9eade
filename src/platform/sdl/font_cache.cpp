// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/font_cache.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fontcache {

namespace {

constexpr const char* kHeader = "teclora font matches 1";

bool ParseInt(const std::string& s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  int v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = s[0] == '-' ? -v : v;
  return true;
}

bool ParseFlag(const std::string& s, bool& out) {
  if (s != "0" && s != "1") return false;
  out = s == "1";
  return true;
}

bool ParseLine(const std::string& line, Entry& e) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (f.size() != 9) return false;
  e.family = f[0];
  e.file = f[6];
  return ParseInt(f[1], e.weight) && ParseInt(f[2], e.widthClass) && ParseFlag(f[3], e.mono) &&
         ParseFlag(f[4], e.exact) && ParseFlag(f[5], e.found) && ParseInt(f[7], e.index) &&
         ParseFlag(f[8], e.bold) && e.found == !e.file.empty();
}

}  // namespace

bool SameQuestion(const Entry& a, const Entry& b) {
  return a.family == b.family && a.weight == b.weight && a.widthClass == b.widthClass && a.mono == b.mono &&
         a.exact == b.exact;
}

bool SameAnswer(const Entry& a, const Entry& b) {
  return a.found == b.found && a.file == b.file && a.index == b.index && a.bold == b.bold;
}

std::string Path() {
  // A relative XDG_CACHE_HOME is to be ignored, as the other XDG folders are.
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/teclora/fonts";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.cache/teclora/fonts";
  return std::string();
}

std::vector<Entry> Read(const std::string& path) {
  std::vector<Entry> entries;
  if (path.empty()) return entries;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line != kHeader) return entries;
  while (std::getline(in, line)) {
    Entry e;
    struct stat st;
    if (!ParseLine(line, e) || (e.found && stat(e.file.c_str(), &st) != 0)) return {};
    entries.push_back(std::move(e));
  }
  // A file cut short (no line break after its last line) is not to be trusted.
  in.clear();
  in.seekg(-1, std::ios::end);
  char last = 0;
  if (!in.get(last) || last != '\n') return {};
  return entries;
}

bool Storable(const Entry& e) {
  return e.family.find_first_of("\t\n\r") == std::string::npos && e.file.find_first_of("\t\n\r") == std::string::npos;
}

std::string Format(const std::vector<Entry>& entries) {
  std::string out = std::string(kHeader) + "\n";
  for (const Entry& e : entries) {
    if (!Storable(e)) continue;
    out += e.family + "\t" + std::to_string(e.weight) + "\t" + std::to_string(e.widthClass) + "\t" +
           (e.mono ? "1" : "0") + "\t" + (e.exact ? "1" : "0") + "\t" + (e.found ? "1" : "0") + "\t" + e.file +
           "\t" + std::to_string(e.index) + "\t" + (e.bold ? "1" : "0") + "\n";
  }
  return out;
}

bool Write(const std::string& path, const std::vector<Entry>& entries) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Two programs starting at once each write a temporary file of their own.
  const std::string temp = path + "." + std::to_string(getpid()) + ".tmp";
  const std::string text = Format(entries);
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace fontcache
