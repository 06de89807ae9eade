// SPDX-License-Identifier: GPL-3.0-or-later
// The diphone voice: phonetic text from the translator is cut into units,
// each unit looked up in the database (index in memory, samples read from
// the open data file), missing units fall back to shorter ones, a recorded
// letter or a burst of noise, and the result is played in 64000-byte pieces.
#include "diphone/diphone.h"

#include "platform/cp1252.h"
#include "platform/platform.h"
#include "platform/text_bytes.h"
#include "platform/wave_image.h"
#include "diphone/diphone_trace.h"
#include "diphone/translator.h"
#include "wave/wave.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace diphone {

TState State;

void Reset() {
  if (State.DataFile) std::fclose(State.DataFile);
  State = TState{};
}

}  // namespace diphone

using diphone::State;
using diphone::TIndexEntry;

namespace {

constexpr size_t BufferSize = 64000;
constexpr size_t HeaderSize = 44;
constexpr size_t MaxUnitBytes = BufferSize - HeaderSize;  // 63956
constexpr size_t EntrySize = 15;
constexpr size_t MaxNextUnit = 40;

bool IsUnitVowel(char c) { return std::strchr("AEIOUaeiouwy", c) && c; }
bool IsUnitConsonant(char c) { return c && std::strchr("bcdfgjklmnpqrstvxz", c); }
bool IsSemivowel(char c) { return c == 'w' || c == 'y'; }
bool IsNasalMark(char c) { return c == '^' || c == '~'; }
bool IsStressedVowel(char c) { return c && std::strchr("AEIOU", c); }

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}
bool StartsWith(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

// A directory from the settings, with the separator its style uses.
std::string WithSeparator(std::string dir) {
  if (dir.empty() || dir.back() == '\\' || dir.back() == '/') return dir;
  bool plain = dir.find('\\') == std::string::npos &&
               !(dir.size() >= 2 && dir[1] == ':') && dir.find('/') != std::string::npos;
  return dir + (plain ? "/" : "\\");
}

bool IsDirectory(const std::string& dir) {
  std::error_code ec;
  return std::filesystem::is_directory(plat::MapPath(dir), ec);
}

size_t Position() { return State.Flushed + (State.WritePos > HeaderSize ? State.WritePos - HeaderSize : 0); }

void Report(const std::string& name, TUnitOutcome outcome, const std::string& into = {},
            size_t from = static_cast<size_t>(-1)) {
  size_t at = Position();
  if (State.DiphoneUnitReport)
    State.DiphoneUnitReport(
        TUnitReport{name, outcome, into, State.ReportDepth, from == static_cast<size_t>(-1) ? at : from, at});
}

// ------------------------------------------------------------------ index

bool LoadIndex(const std::string& path) {
  State.Index.clear();
  std::string bytes;
  if (!plat::ReadRegularFile(plat::MapPath(path), bytes)) return false;
  size_t count = bytes.size() / EntrySize;
  State.Index.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data()) + i * EntrySize;
    TIndexEntry& e = State.Index[i];
    e.nameLength = std::min<uint8_t>(p[0], 8);
    std::memcpy(e.name, p + 1, 8);
    e.length = plat::Le16(p + 9);
    e.offset = plat::Le32(p + 11);
  }
  return true;
}

// An entry the voice can speak: a name of printable characters, and
// samples inside the data file. Bytes of another kind of file give none.
size_t UsableEntries() {
  size_t n = 0;
  for (const TIndexEntry& e : State.Index) {
    bool printable = e.nameLength > 0;
    for (int i = 0; i < e.nameLength; ++i)
      printable = printable && e.name[i] > ' ' && e.name[i] < 0x7F;
    if (printable && e.length > 0 && static_cast<uint64_t>(e.offset) + e.length <= State.DataFileSize) ++n;
  }
  return n;
}

// What is wrong with a database whose files are there but spoiled
// (Windows-1252, naming the file), or "" for a sound one. The generator
// writes an index that covers its data file to the byte, of samples that
// stay near the middle line most of the time.
std::string Damage(const std::string& base) {
  const std::string index = plat::MapPath(State.DiphoneDir + base + ".IND");
  const std::string data = plat::MapPath(State.DiphoneDir + base + ".DIF");
  std::error_code ec;
  if (std::filesystem::file_size(index, ec) % EntrySize != 0 && !ec)
    return W("O índice ") + index + W(" está cortado (não é feito de entradas de 15 bytes).");
  uint64_t covered = 0;
  for (const TIndexEntry& e : State.Index) {
    const uint64_t end = static_cast<uint64_t>(e.offset) + e.length;
    if (end > State.DataFileSize)
      return W("O arquivo ") + data + W(" está cortado: a unidade ") + std::string(e.name, e.nameLength) +
             W(" passa do seu fim.");
    covered = std::max(covered, end);
  }
  if (covered < State.DataFileSize - State.DataFileSize / 4)
    return W("O índice ") + index + W(" está cortado: boa parte de ") + data + W(" não tem unidade.");
  // Evenly spread pieces of the data. Sound moves by small steps from one
  // sample to the next (a big jump is rare even in a fricative); the bytes
  // of another kind of file jump half of the time.
  const int pieces = 32;
  const size_t pieceBytes = 4096;
  std::vector<uint8_t> buf(pieceBytes);
  size_t steps = 0, jumps = 0;
  for (int i = 0; i < pieces; ++i) {
    const uint64_t at = State.DataFileSize > pieceBytes ? (State.DataFileSize - pieceBytes) / (pieces - 1) * i : 0;
    if (std::fseek(State.DataFile, static_cast<long>(at), SEEK_SET) != 0) break;
    const size_t got = std::fread(buf.data(), 1, pieceBytes, State.DataFile);
    for (size_t k = 1; k < got; ++k) jumps += std::abs(buf[k] - buf[k - 1]) > 64;
    steps += got > 0 ? got - 1 : 0;
    if (State.DataFileSize <= pieceBytes) break;
  }
  if (steps >= 256 && jumps * 4 > steps) return W("O arquivo ") + data + W(" não contém som de voz.");
  return "";
}

int CompareName(const TIndexEntry& e, const std::string& name) {
  size_t n = std::min<size_t>(e.nameLength, name.size());
  int c = std::memcmp(e.name, name.data(), n);
  if (c != 0) return c;
  if (e.nameLength == name.size()) return 0;
  return e.nameLength < name.size() ? -1 : 1;
}

// The entry of an upper-cased name; an entry whose samples lie outside the
// data file is no use and counts as missing.
const TIndexEntry* FindEntry(const std::string& upper) {
  if (upper.size() > 8) return nullptr;
  size_t lo = 0, hi = State.Index.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int c = CompareName(State.Index[mid], upper);
    if (c == 0) {
      const TIndexEntry& e = State.Index[mid];
      if (static_cast<uint64_t>(e.offset) + e.length > State.DataFileSize) return nullptr;
      return &e;
    }
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

std::string LetterPath(const std::string& name) {
  return plat::MapPath(State.SynthLettersDir + name + ".wav");
}

bool LetterExists(const std::string& name) {
  if (State.DiphoneLookup) return State.DiphoneLookup(name);
  return plat::IsRegularFile(LetterPath(name));
}

bool UnitExists(const std::string& name) {
  if (!name.empty() && name[0] == '_') return LetterExists(name);
  std::string upper = plat::Upper(name);
  if (State.DiphoneLookup) return State.DiphoneLookup(upper);
  return FindEntry(upper) != nullptr;
}

// ----------------------------------------------------------------- buffer

void Flush() {
  if (State.WritePos <= HeaderSize) return;
  if (State.Output.size() < BufferSize) State.Output.assign(BufferSize, 128);
  FillWaveHeader(State.Output.data(), static_cast<uint32_t>(State.WritePos - HeaderSize), 11025, 8, 1);
  if (State.DiphoneSampleSink) State.DiphoneSampleSink(State.Output.data() + HeaderSize, State.WritePos - HeaderSize);
  else State.Sink->play(State.Output);
  State.Flushed += State.WritePos - HeaderSize;
  State.WritePos = HeaderSize;
}

// Makes room for n more bytes (n at most MaxUnitBytes) and returns where they go.
uint8_t* Reserve(size_t n) {
  if (State.Output.size() < BufferSize) State.Output.assign(BufferSize, 128);
  if (State.WritePos + n >= BufferSize) {
    Flush();
    if (!State.DiphoneSampleSink)
      while (State.Sink->busy()) plat::WaitMessage();
  }
  uint8_t* at = State.Output.data() + State.WritePos;
  State.WritePos += n;
  return at;
}

void AppendSilence(int n) {
  if (State.DiphoneLookup) return;
  for (int blocks = n / 100; blocks > 0; --blocks) std::memset(Reserve(100), 128, 100);
}

void AppendNoise() {
  if (State.DiphoneLookup) return;
  uint8_t* p = Reserve(300);
  std::uniform_int_distribution<int> value(88, 167);
  for (int i = 0; i < 300; ++i) p[i] = static_cast<uint8_t>(value(State.NoiseSource));
}

bool AppendDiphone(const std::string& name, int stress, double f) {
  std::string upper = plat::Upper(name);
  if (State.DiphoneLookup) return State.DiphoneLookup(upper);
  const TIndexEntry* e = FindEntry(upper);
  if (!e || !State.DataFile) return false;
  long long length = e->length;
  if (stress < 2 && name.size() > 2) {
    length -= State.DiphoneCut;
    if (length < State.DiphoneMinimum) length = std::min<long long>(e->length, State.DiphoneMinimum);
  }
  long long n = static_cast<long long>(static_cast<double>(length) * f);
  n = std::clamp<long long>(n, 0, static_cast<long long>(MaxUnitBytes));
  if (n == 0) return true;
  uint8_t* at = Reserve(static_cast<size_t>(n));
  size_t got = 0;
  if (std::fseek(State.DataFile, static_cast<long>(e->offset), SEEK_SET) == 0)
    got = std::fread(at, 1, static_cast<size_t>(n), State.DataFile);
  // Only what was read is kept: a unit the file no longer yields is missing
  // and takes its fall-backs, not silence passed off as the unit.
  State.WritePos -= static_cast<size_t>(n) - got;
  return got > 0;
}

// The data chunk of a recorded letter, copied unchanged: a WAVE whose fmt
// chunk follows the RIFF header; a data chunk cut short gives what is there.
bool AppendLetter(const std::string& name) {
  if (State.DiphoneLookup) return State.DiphoneLookup(name);
  std::string bytes;
  if (!plat::ReadRegularFile(LetterPath(name), bytes)) return false;
  plat::WaveImage w;
  if (!plat::ParseWaveImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), w) || !w.waveForm ||
      !w.formatFirst)
    return false;
  size_t n = std::min<size_t>(w.bytes, MaxUnitBytes);
  if (n > 0) std::memcpy(Reserve(n), w.data, n);
  return true;
}

// ------------------------------------------------------------ fall-backs

// Whether the written fall-backs alone would speak every part of a name:
// each part found, none left to noise or silence.
bool FallBackComplete(const std::string& name);

// The same for the written fall-backs alone, the name itself left out (it
// may be listed and still fail to be read).
bool WrittenFallBackComplete(const std::string& name) {
  if (name.size() <= 2 || name[0] == '_') return false;
  char last = name.back();
  if (IsUnitVowel(last))
    return FallBackComplete(name.substr(0, name.size() - 1)) && FallBackComplete(std::string("$") + last);
  if (EndsWith(name, "CIRC") && name.size() > 6)
    return FallBackComplete(name.substr(0, name.size() - 5)) &&
           FallBackComplete("$" + name.substr(name.size() - 5));
  if (EndsWith(name, "TIL")) {
    std::string rest = name.substr(0, name.size() - 3);
    char r = rest.back();
    bool head = (r == 'I' || r == 'U' || r == 'i' || r == 'u') ? FallBackComplete(rest)
                                                                 : FallBackComplete(rest + "CIRC");
    return head && FallBackComplete("$nn");
  }
  return false;
}

bool FallBackComplete(const std::string& name) {
  return UnitExists(name) || WrittenFallBackComplete(name);
}

void SpeakUnit(const std::string& name, int stress, double f);

// Tokens of a syllable-building kind: consonants (digraphs whole) and
// nuclei (a vowel with its CIRC or TIL, and a following semivowel).
struct TToken {
  std::string text;
  bool nucleus = false;
};

std::vector<TToken> Tokens(const std::string& body) {
  std::string s = body, tail;
  if (EndsWith(s, "CIRC")) tail = "CIRC";
  else if (EndsWith(s, "TIL")) tail = "TIL";
  s.resize(s.size() - tail.size());
  std::vector<TToken> out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c && std::strchr("AEIOUaeiou", c)) {
      out.push_back({std::string(1, c), true});
      ++i;
      continue;
    }
    if (IsSemivowel(c)) {
      bool afterNucleus = !out.empty() && out.back().nucleus && out.back().text.size() == 1;
      bool beforeVowel = i + 1 < s.size() && std::strchr("AEIOUaeiou", s[i + 1]);
      if (afterNucleus && !beforeVowel) out.back().text += c;
      else out.push_back({std::string(1, c), !beforeVowel});
      ++i;
      continue;
    }
    size_t n = 1;
    for (const char* d : {"tch", "dj", "nh", "lh", "rr"})
      if (s.compare(i, std::strlen(d), d) == 0) n = std::strlen(d);
    out.push_back({s.substr(i, n), false});
    i += n;
  }
  if (!tail.empty()) {
    if (!out.empty()) out.back().text += tail;
    else out.push_back({tail, true});
  }
  return out;
}

bool OnsetCluster(const std::string& a, const std::string& b) {
  return a.size() == 1 && std::strchr("pbtdkgfv", a[0]) && (b == "r" || b == "l");
}

struct TSyllable {
  std::vector<TToken> tokens;
};

std::vector<TSyllable> Syllabify(const std::vector<TToken>& tokens) {
  std::vector<size_t> nuclei;
  for (size_t i = 0; i < tokens.size(); ++i)
    if (tokens[i].nucleus) nuclei.push_back(i);
  std::vector<TSyllable> out;
  if (nuclei.empty()) {
    for (const auto& t : tokens) out.push_back({{t}});
    return out;
  }
  size_t start = 0;
  for (size_t k = 0; k < nuclei.size(); ++k) {
    size_t end;  // one past the last token of this syllable
    if (k + 1 == nuclei.size()) {
      end = tokens.size();
    } else {
      size_t a = nuclei[k] + 1, b = nuclei[k + 1];  // consonants between
      size_t between = b - a;
      if (between <= 1) end = a;
      else if (OnsetCluster(tokens[b - 2].text, tokens[b - 1].text)) end = b - 2;
      else end = b - 1;
    }
    TSyllable syl;
    for (size_t i = start; i < end; ++i) syl.tokens.push_back(tokens[i]);
    out.push_back(syl);
    start = end;
  }
  return out;
}

std::string Text(const std::vector<TToken>& tokens, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; ++i) s += tokens[i].text;
  return s;
}

bool HasStressedVowel(const std::string& s) {
  return std::any_of(s.begin(), s.end(), IsStressedVowel);
}

// The pieces a syllable falls to when it is missing: lone onset consonants,
// then the last onset with its vowel (and coda, when that exists), then
// each coda consonant.
std::vector<std::string> SyllablePieces(const std::vector<TToken>& t) {
  size_t nucleus = 0;
  while (nucleus < t.size() && !t[nucleus].nucleus) ++nucleus;
  std::vector<std::string> pieces;
  if (nucleus == t.size()) {
    for (const auto& x : t) pieces.push_back("$" + x.text);
    return pieces;
  }
  size_t first = nucleus > 0 ? nucleus - 1 : 0;
  for (size_t i = 0; i < first; ++i) pieces.push_back("$" + t[i].text);
  std::string whole = "$" + Text(t, first, t.size());
  if (t.size() > nucleus + 1 && FallBackComplete(whole)) {
    pieces.push_back(whole);
    return pieces;
  }
  std::string core = "$" + Text(t, first, nucleus + 1);
  if (FallBackComplete(core)) {
    pieces.push_back(core);
  } else {
    for (size_t i = first; i <= nucleus; ++i) pieces.push_back("$" + t[i].text);
  }
  for (size_t i = nucleus + 1; i < t.size(); ++i) pieces.push_back("$" + t[i].text);
  return pieces;
}

// A unit whose written fall-backs leave part of it unspoken: the longest
// runs of whole syllables the database has, else the syllable's pieces.
std::vector<std::string> SyllableFallBack(const std::string& name) {
  std::vector<TSyllable> syl = Syllabify(Tokens(name.substr(1)));
  std::vector<std::string> out;
  size_t i = 0;
  while (i < syl.size()) {
    size_t took = 0;
    for (size_t j = syl.size(); j > i; --j) {
      if (i == 0 && j == syl.size()) continue;  // the whole name is known to fail
      std::string piece = "$";
      for (size_t k = i; k < j; ++k) piece += Text(syl[k].tokens, 0, syl[k].tokens.size());
      if (FallBackComplete(piece)) {
        out.push_back(piece);
        took = j - i;
        break;
      }
    }
    if (took == 0) {
      for (auto& p : SyllablePieces(syl[i].tokens)) out.push_back(p);
      took = 1;
    }
    i += took;
  }
  if (out.size() == 1 && out[0] == name) out.clear();
  return out;
}

struct TPiece {
  std::string name;
  int stress;
  double f;
};

void SpeakPieces(const std::string& name, const std::vector<TPiece>& pieces) {
  std::string into;
  for (const auto& p : pieces) into += (into.empty() ? "" : " ") + p.name;
  Report(name, TUnitOutcome::FellBack, into);
  ++State.ReportDepth;
  for (const auto& p : pieces) SpeakUnit(p.name, p.stress, p.f);
  --State.ReportDepth;
}

void SpeakUnit(const std::string& name, int stress, double f) {
  if (name.empty()) return;
  size_t from = Position();
  bool found = name[0] == '_' ? AppendLetter(name) : AppendDiphone(name, stress, f);
  if (found) {
    Report(name, TUnitOutcome::Found, {}, from);
    return;
  }
  if (name.size() <= 2) {
    AppendNoise();
    Report(name, TUnitOutcome::Noise);
    return;
  }
  if (name[0] == '_') {
    Report(name, TUnitOutcome::Lost);
    return;
  }
  const char last = name.back();
  if (WrittenFallBackComplete(name)) {
    if (IsUnitVowel(last)) {
      SpeakPieces(name, {{name.substr(0, name.size() - 1), stress, 0.9 * f},
                         {std::string("$") + last, stress, f}});
    } else if (EndsWith(name, "CIRC") && name.size() > 6) {
      SpeakPieces(name, {{name.substr(0, name.size() - 5), stress, 0.9 * f},
                         {"$" + name.substr(name.size() - 5), stress, f}});
    } else {  // ends with TIL
      std::string rest = name.substr(0, name.size() - 3);
      char r = rest.back();
      if (r == 'I' || r == 'U' || r == 'i' || r == 'u')
        SpeakPieces(name, {{rest, stress, 0.9 * f}, {"$nn", 1, 0.9}});
      else
        SpeakPieces(name, {{rest + "CIRC", 2, 0.9 * f}, {"$nn", 1, 0.9}});
    }
    return;
  }
  // The written fall-backs would drop part of this name (a consonant left
  // at its end has nowhere to go): speak it by syllables instead.
  std::vector<std::string> names = SyllableFallBack(name);
  if (names.empty()) {
    Report(name, TUnitOutcome::Lost);
    return;
  }
  std::vector<TPiece> pieces;
  for (const auto& p : names)
    pieces.push_back({p, (stress == 2 && !HasStressedVowel(p)) ? 0 : stress, f});
  SpeakPieces(name, pieces);
}

// ------------------------------------------------------------- syllables

void SpeakSyllable(const std::string& s, double f) {
  if (s.empty()) return;
  if (s[0] == '_') {
    if (s.size() >= 2) SpeakUnit("_" + std::to_string(static_cast<uint8_t>(s[1])), State.StressState, f);
    return;
  }
  std::string unit = "$";
  bool stressed = false;
  for (char c : s) {
    if (IsStressedVowel(c)) {
      State.StressState = 2;
      stressed = true;
      unit += c;
    } else if (c == '^') {
      SpeakUnit(unit + "CIRC", State.StressState, f);
      unit = "$";
    } else if (c == '~') {
      SpeakUnit(unit + "TIL", State.StressState, f);
      unit = "$";
    } else {
      unit += c;
    }
  }
  if (unit.size() > 1) SpeakUnit(unit, State.StressState, f);
  if (stressed) State.StressState = 0;
}

void SpeakGroup(const std::string& g, double f) {
  if (g.empty()) return;
  if (g.size() == 1) {
    SpeakSyllable(g, f);
    return;
  }
  const size_t n = g.size();
  const char last = g[n - 1];
  if (n > 2) {
    if (IsUnitConsonant(g[0]) && IsUnitConsonant(g[1]) && !StartsWith(g, "dj") &&
        !StartsWith(g, "nh") && !StartsWith(g, "rr") && !StartsWith(g, "ks") && !StartsWith(g, "tch")) {
      SpeakSyllable(g.substr(0, 1), 1.0);
      SpeakGroup(g.substr(1), f);
      return;
    }
    if (EndsWith(g, "rr")) {
      SpeakGroup(g.substr(0, n - 2), f);
      SpeakSyllable("rr", f);
      return;
    }
    if (IsUnitConsonant(last)) {
      SpeakGroup(g.substr(0, n - 1), f);
      SpeakGroup(g.substr(n - 1), f);
      return;
    }
  }
  if (IsSemivowel(last)) {
    const char before = g[n - 2];
    if (IsUnitVowel(before) && n > 2) {
      SpeakGroup(g.substr(0, n - 1), 0.6);
      SpeakSyllable(g.substr(n - 2), f);
      return;
    }
    if (IsNasalMark(before)) {
      if (n > 3) {
        SpeakGroup(g.substr(0, n - 2) + "^", 0.6);
        SpeakSyllable(std::string{g[n - 3], last, before}, f);
        return;
      }
      if (n == 3) {
        SpeakSyllable(std::string{g[0], g[2], g[1]}, f);
        return;
      }
    }
  }
  if (g != "_s" && last == 's') {
    SpeakGroup(g.substr(0, n - 1), 0.7);
    SpeakSyllable("s", f);
    return;
  }
  SpeakSyllable(g, f);
}

// A segment that can only begin a syllable's onset: consonants alone.
bool OnsetSegment(const std::string& seg) {
  if (seg.empty()) return false;
  if (seg == "nh" || seg == "lh") return true;
  return std::all_of(seg.begin(), seg.end(), IsUnitConsonant);
}

// Whether the segment at pos goes on a syllable begun before it: a vowel,
// or the r or l of a cluster.
bool StartsSyllableBody(const std::string& text, size_t pos) {
  if (pos >= text.size()) return false;
  char c = text[pos];
  if (c && std::strchr("AEIOUaeiou", c)) return true;
  bool ends = pos + 1 >= text.size() || std::strchr("/] ", text[pos + 1]);
  return (c == 'r' || c == 'l') && ends;
}

// The next unit at the cursor (0-based); the cursor ends past the character
// that closed it.
std::string NextUnit(const std::string& text, size_t& cursor) {
  std::string unit;
  if (cursor < text.size() && text[cursor] == '[') {
    State.StressState = 1;
    ++cursor;
  }
  bool full = false;
  size_t lastSlash = std::string::npos, unitAtSlash = 0;
  while (cursor < text.size()) {
    char c = text[cursor];
    if (c == ' ' || c == ']') break;
    if (c == '/') {
      if (unit.size() <= 8) {
        lastSlash = cursor;
        unitAtSlash = unit.size();
        ++cursor;
        continue;
      }
      // Closing here would leave a syllable's first consonant at the end of
      // this unit and its vowel in the next ("jabutchik" + "Aba"): give the
      // consonant to the next unit instead.
      if (lastSlash != std::string::npos && unitAtSlash > 0 &&
          OnsetSegment(unit.substr(unitAtSlash)) && StartsSyllableBody(text, cursor + 1)) {
        unit.resize(unitAtSlash);
        cursor = lastSlash;
      }
      break;
    }
    // A unit never grows past its 40 characters: the rest starts the next
    // one rather than being dropped.
    if (unit.size() + (c == '_' ? 2 : 1) > MaxNextUnit) {
      full = true;
      break;
    }
    if (c == '_') {
      unit += '_';
      if (cursor + 1 < text.size()) unit += text[cursor + 1];
      cursor += 2;
      continue;
    }
    unit += c;
    ++cursor;
  }
  if (!full && cursor < text.size()) ++cursor;
  if (unit.size() == 2 && unit[0] == '_') {
    int pause = unit[1] == ',' ? 4000 : unit[1] == '.' ? 8000 : unit[1] == ':' ? 8000 : unit[1] == ';' ? 6000 : -1;
    if (pause >= 0) {
      unit.clear();
      AppendSilence(pause);
    }
  }
  return unit;
}

}  // namespace

// ------------------------------------------------------------- interface

std::vector<std::string> DiphoneSyllables(const std::string& name) {
  std::string body = (!name.empty() && name[0] == '$') ? name.substr(1) : name;
  std::vector<std::string> out;
  for (const auto& s : Syllabify(Tokens(body))) out.push_back(Text(s.tokens, 0, s.tokens.size()));
  return out;
}

const char* UnitOutcomeName(TUnitOutcome o) {
  switch (o) {
    case TUnitOutcome::Found: return "found";
    case TUnitOutcome::FellBack: return "fell back";
    case TUnitOutcome::Noise: return "noise";
    case TUnitOutcome::Lost: return "lost";
  }
  return "";
}

int DiphoneOpen() {
  std::string letters =
      plat::GetProfileString("TRADUTOR", "dirLetras", "c:\\kvsys\\som\\letras", "KORAVI.INI").substr(0, 79);
  std::string dir =
      plat::GetProfileString("TRADUTOR", "DIRDIFONES", "c:\\kvsys\\som\\difones", "KORAVI.INI").substr(0, 79);
  return DiphoneOpenFrom(letters, dir);
}

int DiphoneOpenFrom(const std::string& letters, const std::string& dir) {
  State.DiphoneOpenProblem.clear();
  // The user reads it: Portuguese, in the program's code page.
  State.DiphoneDamage.clear();
  auto fail = [](int code, const std::string& what) {
    State.DiphoneOpenProblem = cp1252::FromUtf8(what);
    return code;
  };
  if (!IsDirectory(letters)) return fail(1, "a pasta das letras " + cp1252::ToUtf8(letters) + " não existe");
  if (!IsDirectory(dir)) return fail(1, "a pasta dos difones " + cp1252::ToUtf8(dir) + " não existe");
  State.SynthLettersDir = WithSeparator(letters);
  State.DiphoneDir = WithSeparator(dir);

  if (State.DataFile) std::fclose(State.DataFile);
  State.DataFile = nullptr;
  State.DataFileSize = 0;
  std::string base = State.DiphoneBaseName.substr(0, 8);
  if (base.empty()) return fail(1, "nenhum banco de difones foi dado para esta velocidade");
  const std::string indexPath = State.DiphoneDir + base + ".IND";
  if (!LoadIndex(indexPath)) return fail(1, "não consigo ler o índice de difones " + cp1252::ToUtf8(indexPath));
  std::string dataPath = plat::MapPath(State.DiphoneDir + base + ".DIF");
  State.DataFile = plat::OpenRegularFile(dataPath);
  if (!State.DataFile) {
    State.Index.clear();
    return fail(1, "não consigo ler os dados de difones " + cp1252::ToUtf8(State.DiphoneDir + base) + ".DIF");
  }
  std::error_code ec;
  State.DataFileSize = std::filesystem::file_size(dataPath, ec);
  if (ec) State.DataFileSize = 0;
  // An index of no units, or of units the data file does not hold, would
  // leave the voice nothing but noise: it is as good as missing.
  if (UsableEntries() == 0) {
    std::fclose(State.DataFile);
    State.DataFile = nullptr;
    State.DataFileSize = 0;
    State.Index.clear();
    return fail(1, "o índice de difones " + cp1252::ToUtf8(indexPath) + " não tem nenhum difone de " +
                       cp1252::ToUtf8(State.DiphoneDir + base) + ".DIF");
  }

  if (const std::string damage = Damage(base); !damage.empty()) {
    std::fclose(State.DataFile);
    State.DataFile = nullptr;
    State.DataFileSize = 0;
    State.Index.clear();
    State.DiphoneDamage = damage;
    State.DiphoneOpenProblem = damage;  // already in the program's code page
    return 1;
  }

  if (!LoadTranslatorRules(plat::MapPath(State.DiphoneDir + "regras.rgr")))
    return fail(2, "não consigo ler nenhuma regra de " + cp1252::ToUtf8(State.DiphoneDir) + "regras.rgr");
  if (!LoadWordExceptions(plat::MapPath(State.DiphoneDir + "portug.exc")))
    return fail(2, "não consigo ler nenhuma exceção de " + cp1252::ToUtf8(State.DiphoneDir) + "portug.exc");

  State.Output.assign(BufferSize, 128);
  State.WritePos = HeaderSize;
  return 0;
}

void DiphoneClose() {
  State.Output.clear();
  State.Output.shrink_to_fit();
  FreeTranslatorRules();
  if (State.DataFile) std::fclose(State.DataFile);
  State.DataFile = nullptr;
  State.DataFileSize = 0;
  State.Index.clear();
  State.Index.shrink_to_fit();
}

void DiphoneSpeak(const std::string& text, const TSampleSink& sink) {
  State.Sink = &sink;
  State.WritePos = HeaderSize;
  State.Flushed = 0;
  State.StressState = 1;
  State.ReportDepth = 0;
  size_t cursor = 0;
  while (cursor < text.size()) {
    std::string unit = NextUnit(text, cursor);
    SpeakGroup(unit, 1.0);
    if (cursor < text.size() && cursor > 0 && text[cursor - 1] != ' ') AppendSilence(State.WordGap);
  }
  Flush();
}
