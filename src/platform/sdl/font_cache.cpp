// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/font_cache.h"

#include "platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fontcache {

namespace {

// Turns the two record lists of a Cache into tab-separated text and back, and compares the asking
// half of records. Format writes this header line, then one tagged line for each record; Read
// splits each line with Fields and hands it to the parser its tag selects. Field order is
// therefore fixed in two places, Format and the parsers, which must change together. Reading is
// all or nothing: a line that does not parse, or a font file that is gone, yields an empty cache.
constexpr const char* kHeader = "teclora font cache 2";

bool ParseInt(const std::string& s, int& out) {
  // Nine characters at most keep v within 999999999, which a 32-bit int holds. "-12" starts at
  // index 1, builds 12 and gives -12; a lone "-" is refused below.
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

// Empty fields are kept, so "a\t\tb" gives three, and a match without a file still has its ten.
// Even an empty line gives one field, which is why Read may look at f[0] unchecked.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return f;
    start = tab + 1;
  }
}

// On false, e may be partly filled and must be dropped. The found flag has to agree with whether a
// file is named.
bool ParseMatch(const std::vector<std::string>& f, Entry& e) {
  if (f.size() != 10) return false;
  e.family = f[1];
  e.file = f[7];
  return ParseInt(f[2], e.weight) && ParseInt(f[3], e.widthClass) && ParseFlag(f[4], e.mono) &&
         ParseFlag(f[5], e.exact) && ParseFlag(f[6], e.found) && ParseInt(f[8], e.index) &&
         ParseFlag(f[9], e.bold) && e.found == !e.file.empty();
}

bool ParseFace(const std::vector<std::string>& f, Face& e) {
  if (f.size() != 11) return false;
  e.face = f[1];
  e.file = f[5];
  return ParseInt(f[2], e.height) && ParseInt(f[3], e.avgWidth) && ParseInt(f[4], e.weight) &&
         ParseInt(f[6], e.cellHeight) && ParseInt(f[7], e.cellWidth) && ParseInt(f[8], e.ascent) &&
         ParseInt(f[9], e.glyphTop) && ParseInt(f[10], e.advance) && !e.file.empty() && e.cellHeight > 0 &&
         e.cellWidth > 0 && e.advance > 0;
}

bool Exists(const std::string& file) {
  struct stat st;
  return stat(file.c_str(), &st) == 0;
}

// Names that would break a line of the file are not kept.
bool Storable(const std::string& s) { return s.find_first_of("\t\n\r") == std::string::npos; }

}  // namespace

// The answer must be filled in before the record is written: ParseFace refuses an empty file or a
// zero cell size, and Read then drops the whole cache.
Face Ask(const std::string& face, int height, int avgWidth, int weight) {
  Face f;
  f.face = face;
  f.height = height;
  f.avgWidth = avgWidth;
  f.weight = weight;
  return f;
}

bool SameQuestion(const Entry& a, const Entry& b) {
  return a.family == b.family && a.weight == b.weight && a.widthClass == b.widthClass && a.mono == b.mono &&
         a.exact == b.exact;
}

bool SameAsk(const Face& a, const Face& b) {
  return a.face == b.face && a.height == b.height && a.avgWidth == b.avgWidth && a.weight == b.weight;
}

// An empty path passes through: Read then gives an empty cache and Write returns false.
std::string Path() {
  const std::string dir = plat::UserCacheDirectory();
  return dir.empty() ? dir : dir + "/fonts";
}

Cache Read(const std::string& path) {
  Cache cache;
  if (path.empty()) return cache;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line != kHeader) return cache;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = Fields(line);
    Entry e;
    Face face;
    // An answer of "not found" names no file, so there is nothing to check on disk.
    if (f[0] == "match" && ParseMatch(f, e) && (!e.found || Exists(e.file))) {
      cache.matches.push_back(std::move(e));
    } else if (f[0] == "font" && ParseFace(f, face) && Exists(face.file)) {
      cache.faces.push_back(std::move(face));
    } else {
      return {};
    }
  }
  // A file cut short (no line break after its last line) is not to be trusted.
  in.clear();
  // Reading to the end left the stream failed, and without the clear this seek would fail too. The
  // last byte needs its own check because getline also returns an unfinished line: an advance of
  // 12 cut to 1 would still parse.
  in.seekg(-1, std::ios::end);
  char last = 0;
  if (!in.get(last) || last != '\n') return {};
  return cache;
}

std::string Format(const Cache& cache) {
  std::string out = std::string(kHeader) + "\n";
  const auto n = [](int v) {
    std::string field(1, '\t');
    field += std::to_string(v);
    return field;
  };
  const auto flag = [](bool b) { return std::string(b ? "\t1" : "\t0"); };
  for (const Entry& e : cache.matches) {
    // A tab would shift the fields and a line break would split the record, making Read reject
    // everything, so only this record is left out.
    if (!Storable(e.family) || !Storable(e.file)) continue;
    out += "match\t" + e.family + n(e.weight) + n(e.widthClass) + flag(e.mono) + flag(e.exact) + flag(e.found) +
           "\t" + e.file + n(e.index) + flag(e.bold) + "\n";
  }
  for (const Face& f : cache.faces) {
    if (!Storable(f.face) || !Storable(f.file)) continue;
    out += "font\t" + f.face + n(f.height) + n(f.avgWidth) + n(f.weight) + "\t" + f.file + n(f.cellHeight) +
           n(f.cellWidth) + n(f.ascent) + n(f.glyphTop) + n(f.advance) + "\n";
  }
  return out;
}

bool Write(const std::string& path, const Cache& cache) {
  if (path.empty()) return false;
  std::error_code ec;
  // The error is not looked at here; if the folder is missing, the fopen below fails.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Two programs starting at once each write a temporary file of their own.
  const std::string temp = path + "." + std::to_string(getpid()) + ".tmp";
  const std::string text = Format(cache);
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first so that the file is closed even after a short write, and because buffered
  // data may only fail to reach the disk there. The rename runs only when both succeeded, so a
  // failed write leaves the old cache in place.
  if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace fontcache
